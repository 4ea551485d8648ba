#include "Input.h"

#include "Inspect.h"
#include "Launcher.h"
#include "Pacing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Wine 10 takes input only from a program on the input desktop, and once
// every program of a session has ended and the desktop was made anew, the
// input desktop can stay the old one (unnamed): every SendInput is then
// refused. The driver's desktop is the user's, so it says so first, as a
// log-on does; elsewhere this changes nothing.
bool ClaimInput() { return SwitchDesktop(GetThreadDesktop(GetCurrentThreadId())); }

// Input the system refuses (another desktop's, a blocked queue) is lost
// without a trace in the window: said where it happens.
void Send(INPUT in) {
    static const bool claimed = ClaimInput();
    if (SendInput(1, &in, sizeof in) != 1)
        fprintf(stderr, "SendInput refused the %s (error %lu)%s\n", in.type == INPUT_MOUSE ? "mouse" : "key",
                GetLastError(), claimed ? "" : ", the desktop not made the input one");
}

void SendMouse(DWORD flags, LONG x = 0, LONG y = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = x;
    in.mi.dy = y;
    in.mi.dwFlags = flags;
    Send(in);
}

void SendKey(WORD vk, WORD scan, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = scan;
    in.ki.dwFlags = flags;
    Send(in);
}

struct Aim {
    POINT at;       // on the screen
    LONG x, y;      // as SendInput takes an absolute position
};

Aim AimAt(HWND over) {
    RECT r;
    GetWindowRect(over, &r);
    Aim aim{{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, 0, 0};
    int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
    aim.x = (aim.at.x * 65535) / (sx - 1);
    aim.y = (aim.at.y * 65535) / (sy - 1);
    return aim;
}

// Moves the pointer to the middle of a window; where it was sent.
Aim MoveTo(HWND over) {
    const Aim aim = AimAt(over);
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, aim.x, aim.y);
    // The pointer gets there in the system's time: on a busy machine a
    // click sent after a fixed pause could still land where it was.
    WaitUntil([&] {
        POINT at;
        return GetCursorPos(&at) && std::abs(at.x - aim.at.x) <= 1 && std::abs(at.y - aim.at.y) <= 1;
    });
    return aim;
}

}  // namespace

bool AskFront(HWND window) {
    if (GetForegroundWindow() != window) SetForegroundWindow(window);
    return GetForegroundWindow() == window;
}

bool ToFront(HWND window) {
    return WaitUntil([&] { return AskFront(window); });
}

void MoveMouse(HWND over) { MoveTo(over); }

// The press and the release carry the position too: under Wine a motion
// the X server reports late can still move the pointer back to where it
// was after it has been seen at the control, and a bare press then lands
// on the neighbouring button (Open, for Run).
void Click(HWND control) {
    const Aim aim = MoveTo(control);
    SendMouse(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, aim.x, aim.y);
    SendMouse(MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, aim.x, aim.y);
}

void Key(WORD vk, bool shift) {
    if (shift) SendKey(VK_SHIFT, 0, 0);
    SendKey(vk, 0, 0);
    SendKey(vk, 0, KEYEVENTF_KEYUP);
    if (shift) SendKey(VK_SHIFT, 0, KEYEVENTF_KEYUP);
}

// All by input, as a user would: click the field unless it has the focus
// already, and once it has (keys sent before would go elsewhere, or
// nowhere), select what is there and type over it.
bool Type(HWND edit, const std::wstring& text) {
    // The window comes to the front first, as a user's click would bring it;
    // on a display without a window manager Wine 10 leaves no window active
    // after another program's window came and went. A field that has the
    // focus already is typed into; another is clicked, and where the click
    // cost the activation (Wine 10 again, the first click after such a
    // window), the window is brought back and clicked once more.
    const HWND top = GetAncestor(edit, GA_ROOT);
    const DWORD thread = GetWindowThreadProcessId(edit, nullptr);
    auto ready = [&] { return GetForegroundWindow() == top && FocusIn(thread) == edit; };
    for (int attempt = 0; attempt < 3 && !ready() && ToFront(top); ++attempt) {
        if (ready()) break;
        Click(edit);
        WaitUntil([&] { return ready() || !GetForegroundWindow(); });
    }
    if (!ready()) {
        HWND focus = FocusIn(thread), front = GetForegroundWindow();
        fprintf(stderr, "Type: the field never took the focus; it is on %ls '%s', the foreground window %ls '%s'\n",
                ClassOf(focus).c_str(), Utf8(TextOf(focus)).c_str(), ClassOf(front).c_str(), Utf8(TextOf(front)).c_str());
        return false;
    }
    Key(VK_HOME);
    Key(VK_END, /*shift=*/true);
    if (text.empty()) Key(VK_DELETE);
    for (wchar_t c : text) {
        SendKey(0, c, KEYEVENTF_UNICODE);
        SendKey(0, c, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP);
    }
    if (WaitUntil([&] { return TextOf(edit) == text; })) return true;
    const HWND front = GetForegroundWindow(), focus = FocusIn(thread);
    fprintf(stderr, "Type: the field shows '%s', not '%s'; the foreground window %s, the focus %s\n",
            Utf8(TextOf(edit)).c_str(), Utf8(text).c_str(), front == top ? "its own" : Utf8(ClassOf(front)).c_str(),
            focus == edit ? "on it" : Utf8(ClassOf(focus)).c_str());
    return false;
}

// The drop goes through the X server, so the launcher's own Wine builds it
// in the launcher's memory, on either build. The helper is a Unix program,
// which Wine starts like any other.
bool DropFile(const Launcher& app, const std::wstring& file) {
    std::wstring unixPath = file.substr(file.rfind(L"Z:", 0) == 0 ? 2 : 0);
    std::replace(unixPath.begin(), unixPath.end(), L'\\', L'/');
    const std::wstring helper = EnvOr(L"KORVANE_XDND");
    // Wine keeps the X window behind each top-level window as a property.
    auto xWindow = reinterpret_cast<ULONG_PTR>(GetPropW(app.Window(), L"__wine_x11_whole_window"));
    if (!xWindow) return false;
    std::wstring line = L"xdnd-drop " + std::to_wstring(xWindow) + L" \"" + unixPath + L"\" " +
                        std::to_wstring(Paced(10000) / 1000);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(helper.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // Wine knows no exit code for a Unix program: what the drop did shows in
    // the window. The helper says on its error output why it failed, if it did.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
