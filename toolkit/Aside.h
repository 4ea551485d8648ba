// Work that may wait on the system (a share whose server sleeps, a disk
// spinning up, a process slow to go) done on a thread of its own, while the
// window answers and its timers run: the thread hands the answer back to
// the form, which takes the next step from it. No wait on the form's
// thread.
#pragma once

#include "Forms.h"

namespace tk {

// Made by its maker, executed aside, answered on the form's thread, then
// freed; let go unanswered where the form's window is gone first (its
// destructor then frees what it holds).
class TWork : public TAnswer {
public:
    virtual ~TWork() = default;
    // On the thread aside.
    virtual void Execute() = 0;
    void Release() final { delete this; }
};

// Makes a thread ready for the next work, where none is: for a moment
// that comes before it (a button's press before its click).
void MakeReadyAside();

// Hands work->Execute() to a thread and returns at once; once it is done,
// the form takes work->Answer() from its message loop. Where no thread can
// take it, it runs here, answered the same way.
void BeginAside(TWork* work, const TForm& form);

}  // namespace tk
