// Work that may wait on the system (a share whose server sleeps, a disk
// spinning up) done on a thread of its own, while the window answers and
// its timers run: a modal wait, as a dialog's.
#pragma once

#include <windows.h>

namespace tk {

// Held by its maker and, while it runs, by its thread: the last to let go
// frees it. (Counted here: the library's shared pointer brings the C++
// exception runtime with it.)
class TWork {
public:
    virtual void Execute() = 0;
    void Hold() { InterlockedIncrement(&holders_); }
    void Release() {
        if (InterlockedDecrement(&holders_) == 0) delete this;
    }

protected:
    virtual ~TWork() = default;

private:
    LONG holders_ = 1;  // its maker's
};

// A work made here and let go at the end of the scope.
template <class W>
class THeld {
public:
    THeld() : work_(new W) {}
    ~THeld() { work_->Release(); }
    THeld(const THeld&) = delete;
    THeld& operator=(const THeld&) = delete;
    W* operator->() const { return work_; }
    W* get() const { return work_; }

private:
    W* work_;
};

// Makes a thread ready for the next work, where none is: for a moment
// that comes before it (a button's press before its click).
void MakeReadyAside();

// Hands work->Execute() to a thread and returns at once: the event set once
// it is done, the caller's to wait for (Application.WaitFor) and close;
// null where no thread could take it and it ran here, done.
HANDLE BeginAside(TWork* work);

// Runs work->Execute() aside, the thread's messages going on meanwhile.
// True once it is done; false where it is not within timeoutMs, or the
// program is ending: it then finishes on its own, and what it makes goes
// unused. Where no thread can be made, it runs here.
bool RunAside(TWork* work, DWORD timeoutMs);

}  // namespace tk
