#include "Aside.h"

#include <atomic>
#include <utility>

namespace tk {

namespace {

// A thread for work aside. Once its work is done it waits for the next,
// as the one thread kept ready (a thread's start costs a few milliseconds
// under Wine: every DLL is told of it, and a process started soon after
// starts later), unless another is kept already.
struct Aside {
    HANDLE go;  // set when work is handed over
    TWork* work = nullptr;
    HWND form = nullptr;  // where its answer goes
};

// The answer to the form, or the work let go where the form is gone.
void Answer(TWork* work, HWND form) {
    if (!TForm::PostAnswer(form, work)) work->Release();
}

std::atomic<Aside*> ready{nullptr};
std::atomic<int> threads{0};  // ready or working: each is ready once done

DWORD WINAPI Run(void* param) {
    auto* aside = static_cast<Aside*>(param);
    for (;;) {
        TWork* work = std::exchange(aside->work, nullptr);
        HWND form = std::exchange(aside->form, nullptr);
        if (work) work->Execute();
        // Ready before it answers: the step the answer brings hands its
        // work to this thread rather than to a new one.
        Aside* none = nullptr;
        const bool kept = ready.compare_exchange_strong(none, aside);
        if (work) Answer(work, form);
        if (!kept) break;
        WaitForSingleObject(aside->go, INFINITE);
    }
    --threads;
    CloseHandle(aside->go);
    delete aside;
    return 0;
}

// A thread given its first work, or none: it is then kept ready.
bool Spawn(TWork* work, HWND form) {
    HANDLE go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!go) return false;
    auto* aside = new Aside{go, work, form};
    ++threads;
    if (HANDLE thread = CreateThread(nullptr, 0, Run, aside, 0, nullptr)) {
        CloseHandle(thread);
        return true;
    }
    --threads;
    CloseHandle(go);
    delete aside;
    return false;
}

}  // namespace

// One at work will be ready once done: a press that began work aside
// makes no second thread.
void MakeReadyAside() {
    if (threads.load() == 0) Spawn(nullptr, nullptr);
}

void BeginAside(TWork* work, const TForm& form) {
    bool handed = false;
    if (Aside* aside = ready.exchange(nullptr)) {
        aside->work = work;
        aside->form = form.Handle();
        handed = SetEvent(aside->go);
    } else {
        handed = Spawn(work, form.Handle());
    }
    if (handed) return;
    work->Execute();
    Answer(work, form.Handle());
}

}  // namespace tk
