#include "Aside.h"

#include "Forms.h"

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
    HANDLE done = nullptr;  // its own handle to the event it sets
};

std::atomic<Aside*> ready{nullptr};
std::atomic<int> threads{0};  // ready or working: each is ready once done

DWORD WINAPI Run(void* param) {
    auto* aside = static_cast<Aside*>(param);
    for (;;) {
        TWork* work = std::exchange(aside->work, nullptr);
        HANDLE done = std::exchange(aside->done, nullptr);
        if (work) work->Execute();
        // Ready before it says done: whoever waited on this work hands the
        // next to it rather than to a new thread.
        Aside* none = nullptr;
        const bool kept = ready.compare_exchange_strong(none, aside);
        if (work) {
            SetEvent(done);
            CloseHandle(done);
            work->Release();
        }
        if (!kept) break;
        WaitForSingleObject(aside->go, INFINITE);
    }
    --threads;
    CloseHandle(aside->go);
    delete aside;
    return 0;
}

// A thread given its first work, or none: it is then kept ready.
bool Spawn(TWork* work, HANDLE done) {
    HANDLE go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!go) return false;
    auto* aside = new Aside{go, work, done};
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

HANDLE BeginAside(TWork* work) {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr), theirs = nullptr;
    if (done && DuplicateHandle(GetCurrentProcess(), done, GetCurrentProcess(), &theirs, 0, FALSE,
                                DUPLICATE_SAME_ACCESS)) {
        work->Hold();
        bool handed = false;
        if (Aside* aside = ready.exchange(nullptr)) {
            aside->work = work;
            aside->done = theirs;
            handed = SetEvent(aside->go);
        } else {
            handed = Spawn(work, theirs);
        }
        if (handed) return done;
        work->Release();
        CloseHandle(theirs);
    }
    if (done) CloseHandle(done);
    work->Execute();
    return nullptr;
}

bool RunAside(TWork* work, DWORD timeoutMs) {
    HANDLE done = BeginAside(work);
    if (!done) return true;
    const bool finished = Application.WaitFor(done, timeoutMs);
    CloseHandle(done);
    return finished;
}

}  // namespace tk
