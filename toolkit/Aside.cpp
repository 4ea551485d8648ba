#include "Aside.h"

#include "Forms.h"

#include <atomic>

namespace tk {

namespace {

// A thread for work aside. Once its work is done it waits for the next,
// as the one thread kept ready (a thread's start costs a few milliseconds
// under Wine: every DLL is told of it), unless another is kept already.
struct Aside {
    HANDLE go;  // set when work is handed over
    TWork* work = nullptr;
    HANDLE done = nullptr;  // its own handle to the event it sets
};

std::atomic<Aside*> ready{nullptr};

DWORD WINAPI Run(void* param) {
    auto* aside = static_cast<Aside*>(param);
    for (;;) {
        if (TWork* work = aside->work) {
            work->Execute();
            SetEvent(aside->done);
            CloseHandle(aside->done);
            aside->work = nullptr;
            work->Release();
        }
        Aside* none = nullptr;
        if (!ready.compare_exchange_strong(none, aside)) break;
        WaitForSingleObject(aside->go, INFINITE);
    }
    CloseHandle(aside->go);
    delete aside;
    return 0;
}

// A thread given its first work, or none: it is then kept ready.
bool Spawn(TWork* work, HANDLE done) {
    HANDLE go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!go) return false;
    auto* aside = new Aside{go, work, done};
    if (HANDLE thread = CreateThread(nullptr, 0, Run, aside, 0, nullptr)) {
        CloseHandle(thread);
        return true;
    }
    CloseHandle(go);
    delete aside;
    return false;
}

}  // namespace

void MakeReadyAside() {
    if (!ready.load()) Spawn(nullptr, nullptr);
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
