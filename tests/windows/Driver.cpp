#include "Driver.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

std::wstring EnvOr(const wchar_t* name, const std::wstring& fallback) {
    wchar_t buffer[4096];
    DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
    return n && n < 4096 ? std::wstring(buffer, n) : fallback;
}

namespace {

std::string Convert(UINT codePage, const std::wstring& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string ReadFile(const std::wstring& path) {
    std::string data;
    if (FILE* f = _wfopen(path.c_str(), L"rb")) {
        char chunk[4096];
        for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) data.append(chunk, n);
        fclose(f);
    }
    return data;
}

std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

void Copy(const std::wstring& from, const std::wstring& to) {
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
        throw std::runtime_error("cannot copy " + Utf8(from));
}

void SendMouse(DWORD flags, LONG x = 0, LONG y = 0) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = x;
    in.mi.dy = y;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof in);
}

void SendKey(WORD vk, WORD scan, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = scan;
    in.ki.dwFlags = flags;
    SendInput(1, &in, sizeof in);
}

}  // namespace

std::string Utf8(const std::wstring& text) { return Convert(CP_UTF8, text); }
std::string Ansi(const std::wstring& text) { return Convert(CP_ACP, text); }

// ---- Sandbox ----

Sandbox::Sandbox(const std::wstring& name, bool withStandin) {
    dir_ = EnvOr(L"KORVANE_WORKDIR") + L"\\" + name;
    // A fresh folder: remove what an earlier run left.
    std::wstring calls = dir_ + L"\\calls";
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((calls + L"\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do DeleteFileW((calls + L"\\" + found.cFileName).c_str());
        while (FindNextFileW(h, &found));
        FindClose(h);
    }
    RemoveDirectoryW(calls.c_str());
    DeleteFileW((dir_ + L"\\ps2client.exe").c_str());
    CreateDirectoryW(dir_.c_str(), nullptr);
    Copy(EnvOr(L"KORVANE_LAUNCHER"), Launcher());
    if (withStandin) Copy(EnvOr(L"KORVANE_STANDIN"), dir_ + L"\\ps2client.exe");
}

std::vector<Call> Sandbox::Calls() const {
    std::vector<Call> calls;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((dir_ + L"\\calls\\*.txt").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return calls;
    do {
        std::string text = ReadFile(dir_ + L"\\calls\\" + found.cFileName);
        Call call;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            size_t eq = line.find('=');
            std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "acp") call.acp = unsigned(std::stoul(value));
            if (key == "cmdline") call.commandLine = value;
            if (key == "cwd") call.cwd = value;
            if (key == "parent") call.parent = DWORD(std::stoul(value));
            if (key == "argv") call.argv.push_back(Unhex(value));
        }
        calls.push_back(call);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return calls;
}

std::vector<Call> Sandbox::WaitForCalls(size_t count, DWORD timeoutMs) const {
    DWORD start = GetTickCount();
    std::vector<Call> calls = Calls();
    while (calls.size() < count && GetTickCount() - start < timeoutMs) {
        Sleep(50);
        calls = Calls();
    }
    return calls;
}

// ---- Launcher ----

void Sandbox::Plant(const std::wstring& name) const { Copy(EnvOr(L"KORVANE_STANDIN"), dir_ + L"\\" + name); }

Launcher::Launcher(const std::wstring& exe, std::wstring cwd) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line = L"\"" + exe + L"\"";
    if (cwd.empty()) cwd = exe.substr(0, exe.find_last_of(L'\\'));
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        cwd.c_str(), &startup, &process_))
        throw std::runtime_error("cannot start the launcher");
    WaitForInputIdle(process_.hProcess, 20000);
    for (int i = 0; i < 400 && !window_; ++i) {
        struct Search {
            DWORD pid;
            HWND found;
        } search{process_.dwProcessId, nullptr};
        EnumWindows(
            [](HWND w, LPARAM lp) -> BOOL {
                auto* s = reinterpret_cast<Search*>(lp);
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid != s->pid || ClassOf(w) != L"TForm1" || !IsWindowVisible(w)) return TRUE;
                s->found = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        window_ = search.found;
        if (!window_) Sleep(50);
    }
    if (!window_) throw std::runtime_error("the launcher showed no window");
    SetForegroundWindow(window_);
    Settle();
}

Launcher::~Launcher() {
    if (!Close()) TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

bool Launcher::Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

bool Launcher::Close(DWORD timeoutMs) {
    if (!Running()) return true;
    // A message box left open would hold the close: dismiss it first.
    while (HWND box = WaitMessageBox(0)) Dismiss(box);
    PostMessageW(window_, WM_CLOSE, 0, 0);
    return WaitForSingleObject(process_.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

HWND Launcher::ChildAt(int x, int y) const {
    return ChildWindowFromPointEx(window_, POINT{x, y}, CWP_SKIPINVISIBLE);
}

HWND Launcher::Button(const std::wstring& caption) const {
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == L"Button" && TextOf(child) == caption) return child;
    return nullptr;
}

HWND Launcher::Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(process_.dwThreadId, &info);
    return info.hwndFocus;
}

HWND Launcher::WaitMessageBox(DWORD timeoutMs) const {
    DWORD start = GetTickCount();
    for (;;) {
        struct Search {
            HWND owner;
            HWND found;
        } search{window_, nullptr};
        EnumWindows(
            [](HWND w, LPARAM lp) -> BOOL {
                auto* s = reinterpret_cast<Search*>(lp);
                if (ClassOf(w) != L"#32770" || GetWindow(w, GW_OWNER) != s->owner || !IsWindowVisible(w))
                    return TRUE;
                s->found = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found || GetTickCount() - start >= timeoutMs) return search.found;
        Sleep(50);
    }
}

// ---- windows and input ----

std::wstring TextOf(HWND window) {
    std::wstring text(size_t(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(size_t(SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256];
    int n = GetClassNameW(window, name, 256);
    return std::wstring(name, n > 0 ? n : 0);
}

std::wstring MessageText(HWND box) { return TextOf(GetDlgItem(box, 0xFFFF)); }

void Dismiss(HWND box) {
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    Settle();
}

void MoveMouse(HWND over) {
    RECT r;
    GetWindowRect(over, &r);
    int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
    LONG x = ((r.left + r.right) / 2 * 65535) / (sx - 1), y = ((r.top + r.bottom) / 2 * 65535) / (sy - 1);
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, y);
    Settle(100);
}

void Click(HWND control) {
    MoveMouse(control);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Settle();
}

void Key(WORD vk, bool shift) {
    if (shift) SendKey(VK_SHIFT, 0, 0);
    SendKey(vk, 0, 0);
    SendKey(vk, 0, KEYEVENTF_KEYUP);
    if (shift) SendKey(VK_SHIFT, 0, KEYEVENTF_KEYUP);
    Settle(150);
}

void Type(HWND edit, const std::wstring& text) {
    Click(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);  // what the user would select and type over
    if (text.empty()) Key(VK_DELETE);
    for (wchar_t c : text) {
        SendKey(0, c, KEYEVENTF_UNICODE);
        SendKey(0, c, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP);
    }
    Settle();
}

void Settle(DWORD ms) { Sleep(ms); }
