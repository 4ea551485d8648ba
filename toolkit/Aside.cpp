#include "Aside.h"

#include "Forms.h"

namespace tk {

namespace {

// The thread's share: the work, and its own handle to the event it sets.
struct Aside {
    TWork* work;
    HANDLE done;
};

DWORD WINAPI Run(void* param) {
    auto* aside = static_cast<Aside*>(param);
    aside->work->Execute();
    SetEvent(aside->done);
    CloseHandle(aside->done);
    aside->work->Release();
    delete aside;
    return 0;
}

}  // namespace

bool RunAside(TWork* work, DWORD timeoutMs) {
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr), theirs = nullptr;
    if (done && DuplicateHandle(GetCurrentProcess(), done, GetCurrentProcess(), &theirs, 0, FALSE,
                                DUPLICATE_SAME_ACCESS)) {
        work->Hold();
        auto* aside = new Aside{work, theirs};
        if (HANDLE thread = CreateThread(nullptr, 0, Run, aside, 0, nullptr)) {
            CloseHandle(thread);
            const bool finished = Application.WaitFor(done, timeoutMs);
            CloseHandle(done);
            return finished;
        }
        delete aside;
        work->Release();
        CloseHandle(theirs);
    }
    if (done) CloseHandle(done);
    work->Execute();
    return true;
}

}  // namespace tk
