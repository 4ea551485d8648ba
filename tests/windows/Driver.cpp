#include "Driver.h"

#include <psapi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <stdexcept>

// The driver sees real pixels, as the launcher does: where the system
// scales windows for programs unaware of the scale, it would otherwise get
// coordinates scaled for it. Per-monitor v2 where the system has it.
const bool kScaleAware = SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ||
                         SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE) ||
                         SetProcessDPIAware();

namespace {

// Whether the window is in front, asking for it where it is not. Callers
// ask again while they wait: a request made while another process was
// still being activated can be dropped.
bool AskFront(HWND window) {
    if (GetForegroundWindow() != window) SetForegroundWindow(window);
    return GetForegroundWindow() == window;
}

}  // namespace

std::wstring EnvOr(const wchar_t* name, const std::wstring& fallback) {
    wchar_t buffer[4096];
    DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
    return n && n < 4096 ? std::wstring(buffer, n) : fallback;
}

DWORD Paced(DWORD ms) {
    static const DWORD pace = DWORD(std::max(1, _wtoi(EnvOr(L"KORVANE_PACE", L"1").c_str())));
    return ms * pace;
}

void Linger(DWORD ms) { Sleep(Paced(ms)); }

namespace {

std::string Convert(UINT codePage, const std::wstring& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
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

std::string Slurp(const std::wstring& path) {
    std::string data;
    if (FILE* f = _wfopen(path.c_str(), L"rb")) {
        char chunk[65536];
        for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) data.append(chunk, n);
        fclose(f);
    }
    return data;
}
std::string Ansi(const std::wstring& text) { return Convert(CP_ACP, text); }

HWND FocusIn(DWORD thread) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(thread, &info);
    return info.hwndFocus;
}

// ---- Sandbox ----

namespace {

// Deletes a folder and everything below it.
void RemoveTree(const std::wstring& dir) {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = dir + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(h, &found));
        FindClose(h);
    }
    RemoveDirectoryW(dir.c_str());
}

}  // namespace

Sandbox::Sandbox(const std::wstring& name, bool withStandin, const std::wstring& launcher) {
    dir_ = EnvOr(L"KORVANE_WORKDIR") + L"\\" + name;
    RemoveTree(dir_);  // a fresh folder: nothing an earlier run left may count
    CreateDirectoryW(dir_.c_str(), nullptr);
    Put(launcher.empty() ? EnvOr(L"KORVANE_LAUNCHER") : launcher, L"run-korvane.exe");
    PutEmulator();
    if (withStandin) Plant(L"ps2client.exe");
}

std::string Sandbox::PutEmulator(const std::wstring& folder) const {
    std::wstring dir = folder.empty() ? dir_ : dir_ + L"\\" + folder;
    std::string content = "korvane.elf in " + Utf8(dir);
    FILE* f = _wfopen((dir + L"\\korvane.elf").c_str(), L"wb");
    if (!f) throw std::runtime_error("cannot write korvane.elf in " + Utf8(dir));
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
    return content;
}

std::vector<Call> Sandbox::Calls(const std::wstring& folder) const {
    std::vector<Call> calls;
    const std::wstring dir = (folder.empty() ? dir_ : dir_ + L"\\" + folder) + L"\\calls\\";
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((dir + L"*.txt").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return calls;
    do {
        // A record is never empty: one that reads so was caught as it was
        // being renamed into place, and is read again.
        std::string text;
        WaitUntil([&] { return !(text = Slurp(dir + found.cFileName)).empty(); }, Paced(2000));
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
            if (key == "qpc") call.qpc = std::stoll(value);
            if (key == "argv") call.argv.push_back(Unhex(value));
            if (key == "packed") call.packed = std::stoul(value);
            if (key == "show") call.show = std::stoi(value);
            if (key == "host") call.host = value;
            if (key == "elf" && value != "-") call.elf = Unhex(value);
            if (key == "image" && value != "-") call.image = Unhex(value);
        }
        calls.push_back(call);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return calls;
}

std::vector<Call> Sandbox::WaitForCalls(size_t count, DWORD timeoutMs, const std::wstring& folder) const {
    DWORD start = GetTickCount();
    std::vector<Call> calls = Calls(folder);
    while (calls.size() < count && GetTickCount() - start < timeoutMs) {
        Sleep(50);
        calls = Calls(folder);
    }
    return calls;
}

// ---- Launcher ----

void Sandbox::Plant(const std::wstring& name) const { Put(EnvOr(L"KORVANE_STANDIN"), name); }

void Sandbox::Put(const std::wstring& from, const std::wstring& name) const { Copy(from, dir_ + L"\\" + name); }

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
        struct Search {
            DWORD pid;
            const std::wstring& cls;
            HWND found;
        } search{process_.dwProcessId, windowClass, nullptr};
        EnumWindows(
            [](HWND w, LPARAM lp) -> BOOL {
                auto* s = reinterpret_cast<Search*>(lp);
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid != s->pid || ClassOf(w) != s->cls || !IsWindowVisible(w)) return TRUE;
                s->found = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        window_ = search.found;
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

double MsBetween(long long from, long long to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to - from) * 1000.0 / double(frequency.QuadPart);
}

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

HWND Launcher::ChildAt(int x, int y) const {
    return ChildWindowFromPointEx(window_, POINT{x, y}, CWP_SKIPINVISIBLE);
}

HWND Launcher::Button(const std::wstring& caption) const {
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == L"Button" && TextOf(child) == caption) return child;
    return nullptr;
}

HWND Launcher::Focus() const { return FocusIn(process_.dwThreadId); }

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

std::string Said(HWND box) {
    if (std::wstring text = MessageText(box); !text.empty()) return Utf8(text);
    return "no message: a dialog titled \"" + Utf8(TextOf(box)) + "\"" +
           (FileNameBox(box) ? ", the Open dialog" : "");
}

// An edit, inside a combo box where there is one.
HWND FileNameBox(HWND dialog) {
    for (int id : {0x47C /* cmb13 */, 0x480 /* edt1 */}) {
        HWND item = GetDlgItem(dialog, id);
        if (!item) continue;
        if (ClassOf(item) == L"Edit") return item;
        if (HWND edit = FindWindowExW(item, nullptr, L"Edit", nullptr)) return edit;
        if (HWND inner = FindWindowExW(item, nullptr, L"ComboBox", nullptr))
            if (HWND edit = FindWindowExW(inner, nullptr, L"Edit", nullptr)) return edit;
    }
    return nullptr;
}

// The current dialog hosts the shell's view in its explorer browser, beside
// a navigation pane; the older one holds the view itself.
HWND ExplorerBrowser(HWND dialog) { return FindWindowExW(dialog, nullptr, L"ExplorerBrowserControl", nullptr); }

bool IsCurrentDialog(HWND dialog) {
    HWND browser = ExplorerBrowser(dialog);
    return browser && FindWindowExW(browser, nullptr, L"NamespaceTreeControl", nullptr);
}

HWND FileList(HWND dialog) {
    HWND host = ExplorerBrowser(dialog);
    HWND view = FindWindowExW(host ? host : dialog, nullptr, L"SHELLDLL_DefView", nullptr);
    return view ? FindWindowExW(view, nullptr, L"SysListView32", nullptr) : nullptr;
}

HWND OpenDialog(Launcher& app) {
    Click(app.Button(L"Открыть"));
    HWND dialog = app.WaitMessageBox(Paced(10000));  // any dialog the window owns
    if (dialog && !WaitUntil([&] { return FileNameBox(dialog) && FileList(dialog); })) return nullptr;
    return dialog;
}

void Press(HWND dialog, int button) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

void Enter(HWND dialog, const std::wstring& name) {
    HWND box = FileNameBox(dialog);
    if (box && !name.empty()) SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    Press(dialog, IDOK);
}

bool Confirm(HWND dialog, const std::wstring& name) {
    Enter(dialog, name);
    return WaitUntil([&] { return !IsWindow(dialog); });
}

void Dismiss(HWND box) {
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    WaitUntil([box] { return !IsWindow(box); });
}

namespace {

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

void MoveMouse(HWND over) { MoveTo(over); }

bool ToFront(HWND window) {
    return WaitUntil([&] { return AskFront(window); });
}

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
    fprintf(stderr, "Type: the field shows '%s', not '%s'\n", Utf8(TextOf(edit)).c_str(), Utf8(text).c_str());
    return false;
}

// ---- what a process holds ----

DWORD HandleCount(DWORD pid) {
    struct Entry {
        ULONG pid;
        UCHAR type, flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<Query>(GetProcAddress(GetModuleHandleW(L"ntdll"), "NtQuerySystemInformation"));
    std::vector<char> buffer(1 << 20);
    ULONG needed = 0;
    while (query(16 /* SystemHandleInformation */, buffer.data(), ULONG(buffer.size()), &needed) ==
           LONG(0xC0000004) /* STATUS_INFO_LENGTH_MISMATCH */)
        buffer.resize(buffer.size() * 2);
    ULONG count = *reinterpret_cast<ULONG*>(buffer.data());
    auto* entries = reinterpret_cast<Entry*>(buffer.data() + sizeof(void*));
    return DWORD(std::count_if(entries, entries + count, [&](const Entry& e) { return e.pid == pid; }));
}

namespace {

// Resident and anonymous memory of the Unix process running exe, under Wine.
Memory UnixMemory(const std::wstring& exe) {
    Memory m;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(L"Z:\\proc\\*", &found);
    if (h == INVALID_HANDLE_VALUE) return m;
    do {
        if (!iswdigit(found.cFileName[0])) continue;
        std::wstring dir = std::wstring(L"Z:\\proc\\") + found.cFileName;
        if (Slurp(dir + L"\\cmdline").rfind(Utf8(exe), 0) != 0) continue;
        std::string status = Slurp(dir + L"\\status");
        auto field = [&](const char* name) {
            size_t at = status.find(name);
            return at == std::string::npos ? 0 : SIZE_T(strtoull(status.c_str() + at + strlen(name), nullptr, 10)) * 1024;
        };
        m.workingSet = field("VmRSS:");
        m.privateBytes = field("RssAnon:");
    } while (!m.workingSet && FindNextFileW(h, &found));
    FindClose(h);
    return m;
}

// The private memory a process has committed, region by region.
SIZE_T CommittedPrivate(HANDLE process) {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQueryEx(process, at, &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

}  // namespace

Memory MemoryOf(const Launcher& app) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(app.Process(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    if (counters.PrivateUsage && counters.WorkingSetSize) return {counters.WorkingSetSize, counters.PrivateUsage};
    Memory m = UnixMemory(app.exe_);
    if (!m.privateBytes) m.privateBytes = CommittedPrivate(app.Process());  // emulated: no Unix process of its own
    return m;
}

// ---- executables ----

PeFile ReadPe(const std::wstring& path) {
    PeFile pe;
    std::string file = Slurp(path);
    if (file.size() < sizeof(IMAGE_DOS_HEADER)) return pe;
    auto at = [&](size_t offset) { return file.data() + offset; };
    LONG nt = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0))->e_lfanew;
    if (memcmp(at(nt), "PE\0\0", 4) != 0) return pe;
    const auto* header = reinterpret_cast<const IMAGE_FILE_HEADER*>(at(nt + 4));
    pe.machine = header->Machine;
    const char* optional = at(nt + 4 + sizeof(IMAGE_FILE_HEADER));
    const bool is64 = *reinterpret_cast<const WORD*>(optional) == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    const auto* o32 = reinterpret_cast<const IMAGE_OPTIONAL_HEADER32*>(optional);
    const auto* o64 = reinterpret_cast<const IMAGE_OPTIONAL_HEADER64*>(optional);
    pe.subsystem = is64 ? o64->Subsystem : o32->Subsystem;
    const IMAGE_DATA_DIRECTORY& imports = (is64 ? o64->DataDirectory : o32->DataDirectory)[IMAGE_DIRECTORY_ENTRY_IMPORT];

    const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(optional + header->SizeOfOptionalHeader);
    for (int i = 0; i < header->NumberOfSections; ++i)
        pe.sections.emplace_back(std::string(reinterpret_cast<const char*>(sections[i].Name), strnlen(reinterpret_cast<const char*>(sections[i].Name), 8)),
                                 sections[i].Misc.VirtualSize);
    auto offsetOf = [&](DWORD rva) -> size_t {
        for (int i = 0; i < header->NumberOfSections; ++i)
            if (rva >= sections[i].VirtualAddress && rva < sections[i].VirtualAddress + sections[i].Misc.VirtualSize)
                return rva - sections[i].VirtualAddress + sections[i].PointerToRawData;
        return 0;
    };
    for (size_t d = offsetOf(imports.VirtualAddress); d; d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto* desc = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(d));
        if (!desc->Name) break;
        std::string name = at(offsetOf(desc->Name));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        pe.imports.push_back(name);
        // The functions it takes from there by name; by ordinal, none.
        DWORD thunks = desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk;
        for (size_t t = offsetOf(thunks); t; t += is64 ? 8 : 4) {
            ULONGLONG entry = is64 ? *reinterpret_cast<const ULONGLONG*>(at(t)) : *reinterpret_cast<const DWORD*>(at(t));
            if (!entry) break;
            if (entry & (is64 ? IMAGE_ORDINAL_FLAG64 : IMAGE_ORDINAL_FLAG32)) continue;
            if (size_t hint = offsetOf(DWORD(entry))) pe.functions.emplace_back(name, at(hint + 2));
        }
    }
    return pe;
}
