#include "Launcher.h"

#include "Input.h"
#include "OpenDialogParts.h"

#include <stdexcept>

namespace {

// The first visible top-level window that passes keep(window).
template <class Keep>
HWND FindTopLevel(Keep keep) {
    struct Search {
        Keep& keep;
        HWND found;
    } search{keep, nullptr};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            if (!IsWindowVisible(w) || !s->keep(w)) return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

Launcher::Launcher(const std::wstring& exe, std::wstring cwd, const std::wstring& windowClass) : exe_(exe) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line = L"\"" + exe + L"\"";
    if (cwd.empty()) cwd = exe.substr(0, exe.find_last_of(L'\\'));
    QueryPerformanceCounter(&created_);
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        cwd.c_str(), &startup, &process_))
        throw std::runtime_error("cannot start the launcher: error " + std::to_string(GetLastError()));
    WaitForInputIdle(process_.hProcess, Paced(20000));
    for (DWORD start = GetTickCount(); !window_ && GetTickCount() - start < Paced(20000);) {
        window_ = FindTopLevel([&](HWND w) {
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            return pid == process_.dwProcessId && ClassOf(w) == windowClass;
        });
        if (!window_) Sleep(1);
    }
    if (!window_) Fail("the launcher showed no window");
    QueryPerformanceCounter(&ready_);
    // Input goes to it from here on: active, with a control focused.
    if (!WaitUntil([this] { return AskFront(window_) && Focus(); }))
        Fail("the launcher's window never took the focus");
}

// A launcher that failed to come up ends here, not left running for the
// rest of the suite (and holding its output open after it).
void Launcher::Fail(const char* why) {
    TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    throw std::runtime_error(why);
}

Launcher::~Launcher() {
    if (!Close()) TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

double Launcher::StartupMs() const { return MsBetween(created_.QuadPart, ready_.QuadPart); }

bool Launcher::Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

bool Launcher::Close(DWORD timeoutMs) {
    if (!Running()) return true;
    // A message box left open would hold the close: dismiss it first. A
    // window that will not go (a dialog with nothing chosen) is left to the
    // caller's last resort.
    for (int i = 0; i < 5; ++i)
        if (HWND box = WaitMessageBox(0)) Dismiss(box);
    PostMessageW(window_, WM_CLOSE, 0, 0);
    return WaitForSingleObject(process_.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

HWND Launcher::ChildAt(POINT at) const { return ChildWindowFromPointEx(window_, at, CWP_SKIPINVISIBLE); }

HWND Launcher::Button(const std::wstring& caption) const {
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == L"Button" && TextOf(child) == caption) return child;
    return nullptr;
}

HWND Launcher::Focus() const { return FocusIn(process_.dwThreadId); }

HWND Launcher::WaitMessageBox(DWORD timeoutMs) const {
    for (DWORD start = GetTickCount();; Sleep(50)) {
        HWND found = FindTopLevel(
            [&](HWND w) { return ClassOf(w) == L"#32770" && GetWindow(w, GW_OWNER) == window_; });
        if (found || GetTickCount() - start >= timeoutMs) return found;
    }
}

std::string Said(HWND box) {
    if (std::wstring text = MessageText(box); !text.empty()) return Utf8(text);
    return "no message: a dialog titled \"" + Utf8(TextOf(box)) + "\"" +
           (FileNameBox(box) ? ", the Open dialog" : "");
}

void Dismiss(HWND box) {
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    WaitUntil([box] { return !IsWindow(box); });
}
