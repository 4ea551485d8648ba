// Drives the real launcher as a user would: starts it, types into its
// fields, clicks its buttons, reads its message boxes, and reads what the
// recording ps2client stand-in was started with.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

std::wstring EnvOr(const wchar_t* name, const std::wstring& fallback = L"");

// How many times slower than native the build under test runs (KORVANE_PACE:
// 1 natively, more under emulation). Limits on waits, and pauses that give
// a wrong outcome the chance to show up, are scaled by it.
DWORD Paced(DWORD ms);
// Polls until condition() holds or timeoutMs passes; whether it held.
template <class Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = Paced(5000)) {
    for (DWORD start = GetTickCount();; Sleep(20)) {
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return condition();
    }
}
// A pause long enough for what should not happen to show up if it did.
void Linger(DWORD ms);
std::string Utf8(const std::wstring& text);
std::string Ansi(const std::wstring& text);  // in the ANSI code page, as a C program sees it

// What one start of the stand-in recorded.
struct Call {
    unsigned acp = 0;
    std::string commandLine;  // UTF-8
    std::string cwd;          // UTF-8
    DWORD parent = 0;         // the process that started it
    long long qpc = 0;        // the performance counter when it started
    std::vector<std::string> argv;  // the C runtime's narrow argv, raw bytes
    // What the console would get for host:/korvane.elf and for the image,
    // served as ps2client serves them; empty when they could not be read.
    std::optional<std::string> elf, image;
    size_t packed = 0;  // bytes of execee's arguments in ps2client's packet
    int show = -1;      // the show state it was started with, -1 for none
    std::string host;   // the console's address as ps2client reads -h, "-" if it would crash
};

// A folder of its own for one test, holding a copy of the launcher (the
// build under test, KORVANE_LAUNCHER, unless another is named), a
// korvane.elf and, unless told otherwise, the stand-in ps2client.exe.
class Sandbox {
public:
    explicit Sandbox(const std::wstring& name, bool withStandin = true, const std::wstring& launcher = L"");
    const std::wstring& Dir() const { return dir_; }
    std::wstring Launcher() const { return dir_ + L"\\run-korvane.exe"; }
    // What the stand-ins in the sandbox (or in a folder below it) recorded.
    std::vector<Call> Calls(const std::wstring& folder = L"") const;
    // Puts a korvane.elf into a folder below the sandbox (or into the
    // sandbox), its content naming that folder; returns the content.
    std::string PutEmulator(const std::wstring& folder = L"") const;
    // Puts the stand-in at name (a path below the sandbox) as well.
    void Plant(const std::wstring& name) const;
    // Copies a file into the sandbox as name.
    void Put(const std::wstring& from, const std::wstring& name) const;
    // Waits until at least count calls are recorded (or times out).
    std::vector<Call> WaitForCalls(size_t count, DWORD timeoutMs = Paced(15000), const std::wstring& folder = L"") const;

private:
    std::wstring dir_;
};

class Launcher {
public:
    // Started in cwd, or in its own folder when cwd is empty; waits for its
    // visible top-level window of that class.
    explicit Launcher(const std::wstring& exe, std::wstring cwd = L"", const std::wstring& windowClass = L"TForm1");
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    HWND Window() const { return window_; }
    HANDLE Process() const { return process_.hProcess; }
    // From process creation to the window shown and waiting for input.
    double StartupMs() const;
    DWORD ProcessId() const { return process_.dwProcessId; }
    bool Running() const;
    // A child by its place in the client area, as the layout puts it.
    HWND ChildAt(int x, int y) const;
    HWND Button(const std::wstring& caption) const;
    HWND Focus() const;
    // A message box owned by the window, or null when none shows up in time.
    HWND WaitMessageBox(DWORD timeoutMs = Paced(5000)) const;
    bool Close(DWORD timeoutMs = Paced(10000));

    HWND PathEdit() const { return ChildAt(10, 75); }
    HWND AddressEdit() const { return ChildAt(130, 10); }

private:
    [[noreturn]] void Fail(const char* why);

    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
    std::wstring exe_;
    LARGE_INTEGER created_{}, ready_{};

    friend struct Memory MemoryOf(const Launcher& app);
};

// What a process holds. Wine answers only some of the usual calls for other
// processes: handles come from the system's handle list, and memory, where
// the counters are empty, from the Unix process behind it. Where that
// process is the emulator, its memory is mostly the emulator's own: then
// privateBytes is the memory the program has committed for itself, and
// workingSet is 0.
DWORD HandleCount(DWORD pid);
struct Memory {
    SIZE_T workingSet = 0, privateBytes = 0;
};
Memory MemoryOf(const Launcher& app);

// An executable's headers, read from the file.
struct PeFile {
    WORD machine = 0, subsystem = 0;
    std::vector<std::pair<std::string, DWORD>> sections;  // name, size in memory
    std::vector<std::string> imports;                     // DLL names, lower case
    std::vector<std::pair<std::string, std::string>> functions;  // DLL, function imported by name
};
PeFile ReadPe(const std::wstring& path);
std::string Slurp(const std::wstring& path);
double MsBetween(long long from, long long to);  // performance counter ticks

std::wstring TextOf(HWND window);
HWND FocusIn(DWORD thread);  // the focused window of a thread
std::wstring ClassOf(HWND window);
std::wstring MessageText(HWND box);  // the message of a message box
// For a failure report: the message, or what dialog it is instead.
std::string Said(HWND box);

void Dismiss(HWND box);              // presses its OK button, waits until it is gone

// Real input, through the system's input queue. The launcher takes it in
// its own time: callers wait for the state it should lead to.
void MoveMouse(HWND over);
bool ToFront(HWND window);  // makes a top-level window the foreground one
void Click(HWND control);
void Key(WORD vk, bool shift = false);
// Starts dropping a file on the window from the desktop, as a file manager
// does (KORVANE_XDND names the helper); false if it could not start.
bool DropFile(const Launcher& app, const std::wstring& file);
// Replaces the field's text; false if the field never showed it.
[[nodiscard]] bool Type(HWND edit, const std::wstring& text);

// The system's open dialog, current or older: its file-name box and its
// file list; whether it is the current one (the Common Item Dialog, with
// its navigation pane).
HWND FileNameBox(HWND dialog);
HWND FileList(HWND dialog);
bool IsCurrentDialog(HWND dialog);
// Presses Open and returns the dialog once it shows its file list; null if
// none appears.
HWND OpenDialog(Launcher& app);
void Press(HWND dialog, int button);
// Enters name (or keeps what is offered, when empty) and presses OK.
void Enter(HWND dialog, const std::wstring& name);
// The same, and waits for the dialog to close; false if it stays open.
bool Confirm(HWND dialog, const std::wstring& name);
