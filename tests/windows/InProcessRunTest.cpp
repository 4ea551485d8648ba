// Run in the test's own process: its rules where the test moves the
// current folder itself (the Open dialog moves it on Windows, but Wine's
// leaves it where it was, so no test from outside sees a rule that follows
// it), and the watch on what Run started, whose timer only this process
// can see.
#include "Console.h"
#include "Launch.h"
#include "LaunchLine.h"
#include "Utf16.h"
#include "Tree.h"
#include "Unit1.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <span>
#include <vector>
#include <map>
#include <string>
#include <utility>

namespace {

using text::Narrow;

std::wstring MakeFolder(const std::wstring& path) {
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

void MakeFile(const std::wstring& path, std::string_view bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size());
}

// The window's messages taken as the program's loop takes them, until
// condition holds or timeoutMs passes: Run's steps answer through them.
template <class Condition>
bool PumpUntil(Condition condition, DWORD timeoutMs) {
    for (const DWORD start = GetTickCount();;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

std::wstring TempFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return MakeFolder(std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId()));
}

// A folder where Run finds what it needs: the stand-in ps2client (found on
// PATH, which is the folder's alone until the end), korvane.elf and a game.
class RunFolder {
public:
    explicit RunFolder(const wchar_t* name) : root_(TempFolder(name)) {
        wchar_t standin[MAX_PATH];
        ready_ = GetEnvironmentVariableW(L"KORVANE_STANDIN", standin, MAX_PATH) > 0 &&
                 CopyFileW(standin, (root_ + L"\\ps2client.exe").c_str(), FALSE);
        MakeFile(root_ + L"\\korvane.elf", "\x7F" "ELF\x01\x01\x01");
        MakeFile(root_ + L"\\game.bin", "the game");
        path_.resize(32768);
        path_.resize(GetEnvironmentVariableW(L"PATH", path_.data(), DWORD(path_.size())));
        SetEnvironmentVariableW(L"PATH", root_.c_str());
    }
    ~RunFolder() {
        SetEnvironmentVariableW(L"PATH", path_.c_str());
        RemoveTree(root_);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    // Whether the stand-in is in place.
    bool Ready() const { return ready_; }
    const std::wstring& Root() const { return root_; }

private:
    std::wstring root_, path_;
    bool ready_ = false;
};

// A relative path is the start folder's, wherever the current folder is
// when Run is pressed: the file checked is the file sent, and a file of
// that name in the current folder makes no difference either way.
TEST(InProcessRun, RelativePathKeepsItsMeaningWhereverTheCurrentFolderMoves) {
    const std::wstring root = TempFolder(L"korvane-relative-"),
                       start = MakeFolder(root + L"\\start"), own = MakeFolder(root + L"\\own"),
                       empty = MakeFolder(root + L"\\empty"), decoys = MakeFolder(root + L"\\decoys");
    for (const auto& dir : {start, decoys}) MakeFolder(dir + L"\\sub");
    MakeFile(own + L"\\ps2client.exe", "MZ");
    MakeFile(own + L"\\korvane.elf", "\x7F" "ELF\x01\x01\x01");
    MakeFile(start + L"\\sub\\game.bin", "the game");
    MakeFile(decoys + L"\\sub\\game.bin", "PK\x03\x04");  // a zip, were it the one looked at
    MakeFile(start + L"\\sub\\game.zip", "PK\x03\x04");   // with nothing in the current folder
    MakeFile(decoys + L"\\sub\\only-here.bin", "a game, but not in the start folder");

    wchar_t saved[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, saved), 0u);
    const launch::Places places{Narrow(start), Narrow(own)};
    const struct {
        std::wstring current;
        const char* typed;
        launch::Problem problem;
    } cases[] = {
        {empty, "sub\\game.bin", launch::Problem::None},
        {decoys, "sub\\game.bin", launch::Problem::None},
        {decoys, ".\\sub\\..\\sub\\game.bin", launch::Problem::None},
        {decoys, "sub\\only-here.bin", launch::Problem::ImageMissing},
        {empty, "sub\\game.zip", launch::Problem::ImageIsArchive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.current) + " | " + c.typed);
        ASSERT_TRUE(SetCurrentDirectoryW(c.current.c_str()));
        const launch::Plan plan = launch::Prepare("192.168.0.10", c.typed, places);
        EXPECT_EQ(int(plan.problem), int(c.problem));
        if (c.problem != launch::Problem::None) continue;
        EXPECT_EQ(plan.launch.commandLine,
                  launch::BuildCommandLine("192.168.0.10", Narrow(start) + "\\sub\\game.bin"));
        EXPECT_EQ(plan.launch.folder, Narrow(own));
    }
    SetCurrentDirectoryW(saved);

    RemoveTree(root);
}

// The watch costs nothing while no ps2client of the launcher's runs: its
// timer is off until Run starts one, and off again once that one is gone
// (here the stand-in, which records its start and exits).
TEST(InProcessRun, TheWatchTicksOnlyWhileAPs2clientOfOursRuns) {
    RunFolder folder(L"korvane-watch-");
    ASSERT_TRUE(folder.Ready());
    const std::wstring& root = folder.Root();
    {
        TForm1 form;
        ASSERT_FALSE(form.CreateWnd());
        EXPECT_FALSE(form.tmrWatch->Enabled()) << "a timer with nothing to watch";
        form.edIP->SetText("127.0.0.1");
        form.edPath->SetText(Narrow(root) + "\\game.bin");
        // Run would otherwise say why in a box, which would wait for a click.
        ASSERT_EQ(int(launch::Prepare(form.edIP->Text(), form.edPath->Text()).problem), int(launch::Problem::None));
        form.btnRunClick(form.btnRun);
        ASSERT_TRUE(PumpUntil([&] { return !form.RunUnderWay(); }, 10000)) << "Run never answered";
        EXPECT_TRUE(form.tmrWatch->Enabled()) << "nothing watches what Run started";
        PumpUntil([&] { return !form.tmrWatch->Enabled(); }, 20000);
        EXPECT_FALSE(form.tmrWatch->Enabled()) << "the timer still runs with nothing to watch";
    }
}

// A file system whose answer for one path waits until the test lets it
// go, as a share whose server sleeps would; the others answer at once.
struct Sleepy final : launch::FileSystem {
    std::string path;
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr), answered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    mutable std::atomic<int> asked{0};
    ~Sleepy() {
        CloseHandle(release);
        CloseHandle(answered);
    }
    Found Look(std::string_view p) const override {
        if (p != path) return launch::SystemFiles().Look(p);
        ++asked;
        WaitForSingleObject(release, INFINITE);
        Found found = launch::SystemFiles().Look(p);
        SetEvent(answered);
        return found;
    }
    std::optional<std::string> ShortPathOf(std::string_view plain) const override {
        return launch::SystemFiles().ShortPathOf(plain);
    }
};

// A window whose Run finds all it needs in a folder of its own, the game
// among it behind a Sleepy file system (Files, once a test hands it over).
struct SleepyRun {
    explicit SleepyRun(const wchar_t* name) : folder(name) { files.path = Narrow(folder.Root()) + "\\game.bin"; }
    bool Made() {
        if (!folder.Ready() || form.CreateWnd()) return false;
        form.edIP->SetText("127.0.0.1");
        form.edPath->SetText(files.path);
        return true;
    }
    RunFolder folder;  // gone last, with what ran there
    Sleepy files;
    TForm1 form;
};

// What a helper thread sees of the window while Run's check waits: how
// long it took to answer at most, and the box that came.
struct Watcher {
    HWND window, run;
    HANDLE release;
    DWORD started = GetTickCount(), slowest = 0, toldAt = 0;
    std::wstring told;

    static BOOL CALLBACK FindBox(HWND w, LPARAM self) {
        auto* watcher = reinterpret_cast<Watcher*>(self);
        // The launcher's box: owned by its window, or on its own where the
        // window is not shown.
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        wchar_t cls[16] = {};
        GetClassNameW(w, cls, 16);
        const HWND owner = GetWindow(w, GW_OWNER);
        if (pid != GetCurrentProcessId() || std::wstring(cls) != L"#32770" || !IsWindowVisible(w) ||
            (owner && owner != watcher->window))
            return TRUE;
        wchar_t text[1024] = {};
        GetDlgItemTextW(w, 0xFFFF, text, 1024);
        watcher->told = text;
        watcher->toldAt = GetTickCount() - watcher->started;
        SetEvent(watcher->release);  // the check answers now: too late to count
        PostMessageW(w, WM_COMMAND, IDOK, 0);
        return FALSE;
    }
    static DWORD WINAPI Run(void* self) {
        auto* watcher = static_cast<Watcher*>(self);
        PostMessageW(watcher->run, BM_CLICK, 0, 0);  // Run again while the first one checks
        while (watcher->told.empty() && GetTickCount() - watcher->started < 30000) {
            const DWORD asked = GetTickCount();
            DWORD_PTR result;
            if (!SendMessageTimeoutW(watcher->window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result))
                watcher->slowest = 5000;
            watcher->slowest = std::max(watcher->slowest, GetTickCount() - asked);
            EnumWindows(FindBox, reinterpret_cast<LPARAM>(watcher));
            Sleep(100);
        }
        SetEvent(watcher->release);  // never left waiting, whatever Run did
        return 0;
    }
};

// A check that does not finish: the window answers throughout, Run pressed
// again meanwhile does nothing, the refusal names the file at the limit,
// and the answer that comes late starts nothing.
TEST(InProcessRun, ACheckThatWaitsNeitherFreezesTheWindowNorStartsLate) {
    SleepyRun run(L"korvane-sleepy-");
    ASSERT_TRUE(run.Made());
    const std::wstring& root = run.folder.Root();
    Sleepy& files = run.files;
    TForm1& form = run.form;
    form.Files = &files;
    Watcher watcher{form.Handle(), form.btnRun->Handle(), files.release};
    HANDLE helper = CreateThread(nullptr, 0, Watcher::Run, &watcher, 0, nullptr);
    ASSERT_TRUE(helper);
    form.btnRunClick(form.btnRun);
    PumpUntil([&] { return WaitForSingleObject(helper, 0) == WAIT_OBJECT_0; }, 35000);
    CloseHandle(helper);

    EXPECT_LT(watcher.slowest, 1000u) << "the window did not answer for " << watcher.slowest << " ms";
    EXPECT_EQ(watcher.told.rfind(L"Файл образа диска не удалось проверить за 10\u00A0секунд:\n" + text::Widen(files.path), 0), 0u)
        << Narrow(watcher.told);
    EXPECT_GE(watcher.toldAt, 10000u) << "told before the limit";
    EXPECT_LT(watcher.toldAt, 13000u) << "told long after the limit";
    EXPECT_EQ(files.asked.load(), 1) << "Run went twice";

    // The late answer, then a moment for anything it might start.
    ASSERT_EQ(WaitForSingleObject(files.answered, 5000), WAIT_OBJECT_0);
    PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(GetFileAttributesW((root + L"\\calls").c_str()), INVALID_FILE_ATTRIBUTES) << "a ps2client started";
    EXPECT_FALSE(form.tmrWatch->Enabled());
}

// This process's threads, once their number holds for a moment (or
// after five seconds of it changing).
size_t SettledThreads() {
    auto count = [] {
        size_t n = 0;
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        THREADENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL ok = Thread32First(snapshot, &entry); ok; ok = Thread32Next(snapshot, &entry))
            n += entry.th32OwnerProcessID == GetCurrentProcessId();
        CloseHandle(snapshot);
        return n;
    };
    size_t last = count();
    for (int tries = 0; tries < 50; ++tries) {
        Sleep(100);
        if (const size_t now = count(); std::exchange(last, now) == now) break;
    }
    return last;
}

// A thread made just before costs a process started under Wine a few
// milliseconds: the press hands its check to the thread kept ready and
// makes none beside it (while the check waits, as on a share), and the
// click's start goes to that thread too.
TEST(InProcessRun, RunMakesNoThreadBesideTheOneKeptReady) {
    SleepyRun run(L"korvane-threads-");
    ASSERT_TRUE(run.Made());
    const std::wstring& root = run.folder.Root();
    Sleepy& files = run.files;
    TForm1& form = run.form;
    // Shown, as a player's is: hidden, it closes itself once nothing waits.
    ShowWindow(form.Handle(), SW_SHOWNA);
    // Each stand-in records its start once it runs.
    auto started = [&] {
        int n = 0;
        WIN32_FIND_DATAW found;
        const HANDLE calls = FindFirstFileW((root + L"\\calls\\*.txt").c_str(), &found);
        for (BOOL more = calls != INVALID_HANDLE_VALUE; more; more = FindNextFileW(calls, &found)) ++n;
        if (calls != INVALID_HANDLE_VALUE) FindClose(calls);
        return n;
    };
    // Counted from what an earlier run of the suite may have left.
    const int before = started();
    auto waitStarted = [&](int n) {
        PumpUntil([&] { return started() >= before + n && !form.RunUnderWay(); }, 10000);
        return started() - before;
    };
    // A first Run: what it loads and the thread it keeps. Its ps2client
    // has run before the next Run, which would end it otherwise.
    form.btnRunPress(form.btnRun);
    form.btnRunClick(form.btnRun);
    ASSERT_EQ(waitStarted(1), 1);
    const size_t kept = SettledThreads();

    form.Files = &files;
    form.btnRunPress(form.btnRun);
    for (const DWORD until = GetTickCount() + 5000; !files.asked && GetTickCount() < until;) Sleep(10);
    const size_t pressed = SettledThreads();
    SetEvent(files.release);
    EXPECT_EQ(files.asked.load(), 1);
    EXPECT_EQ(pressed, kept) << "the press made a thread beside the one at its check";
    form.btnRunClick(form.btnRun);
    EXPECT_EQ(waitStarted(2), 2) << "the second Run started nothing";
    EXPECT_EQ(SettledThreads(), kept) << "Run keeps another thread";
}

// A file system as the test sets it: these files, these short names,
// nothing else.
struct Disk final : launch::FileSystem {
    std::map<std::string, Found, std::less<>> files;
    std::map<std::string, std::string, std::less<>> shorts;
    Found Look(std::string_view p) const override {
        const auto found = files.find(p);
        return found == files.end() ? Found{} : found->second;
    }
    std::optional<std::string> ShortPathOf(std::string_view plain) const override {
        const auto found = shorts.find(plain);
        if (found == shorts.end()) return std::nullopt;
        return found->second;
    }
};

// Which refusal wins, one file system and one typed pair at a time: the
// address, then the path's form, then whether it names a file that can be
// a game, then whether ps2client can carry it, then ps2client and
// korvane.elf. Run's first true thing is the one told.
TEST(InProcessRun, TheFirstTrueThingIsTheOneTold) {
    ASSERT_NE(GetACP(), UINT(CP_UTF8)) << "the letters' rows need a code page without Cyrillic and CJK";
    const std::wstring own = TempFolder(L"korvane-order-"), bare = TempFolder(L"korvane-order-bare-");
    MakeFile(own + L"\\ps2client.exe", "MZ");
    const std::string ownFolder = Narrow(own), elf = ownFolder + "\\korvane.elf";
    const launch::Places places{"C:\\start", ownFolder}, noPs2client{"C:\\start", Narrow(bare)};
    using Found = launch::FileSystem::Found;
    const Found game{true, 1000, "CD001..."}, empty{true, 0, ""}, zip{true, 1000, "PK\x03\x04...."},
        program{true, 1000, "\x7F" "ELF\x01\x01\x01.."}, page{true, 1000, "<html>.."};
    const std::string cjk = "C:\\g\\\xE6\xB8\xB8\xE6\x88\x8F.bin";  // 游戏.bin: no code page here carries it
    const std::string longPath = "C:\\g\\" + std::string(230, 'x') + ".bin", fits = "C:\\g\\XXXXXX~1.BIN",
                      stillLong = "C:\\g\\" + std::string(220, 'Y') + "~1.BIN";
    using P = launch::Problem;
    const struct {
        const char* name;
        std::string address, path;
        std::map<std::string, Found, std::less<>> files;
        std::map<std::string, std::string, std::less<>> shorts = {};
        P problem;
        std::string sent = {};  // the path after host: where it starts
        const launch::Places* at = nullptr;
    } cases[] = {
        {"no address, whatever the path", "", cjk, {}, {}, P::NoAddress},
        {"a wrong address, whatever the path", "192.168.0.256", cjk, {}, {}, P::AddressNotDottedDecimal},
        {"a device", "192.168.0.10", "\\\\.\\COM1", {}, {}, P::PathIsDevice},
        {"no such file, whatever its letters", "192.168.0.10", cjk, {{elf, program}}, {}, P::ImageMissing},
        {"no such file, however long", "192.168.0.10", longPath, {{elf, program}}, {}, P::ImageMissing},
        {"a quote left inside names no file, whatever the disk says", "192.168.0.10", "C:\\g\\a\"b.bin",
         {{"C:\\g\\a\"b.bin", game}, {elf, program}}, {}, P::ImageMissing},
        {"empty, before its letters", "192.168.0.10", cjk, {{cjk, empty}, {elf, program}}, {}, P::ImageEmpty},
        {"an archive, before its letters", "192.168.0.10", cjk, {{cjk, zip}, {elf, program}}, {}, P::ImageIsArchive},
        {"letters it cannot carry, no short name", "192.168.0.10", cjk, {{cjk, game}, {elf, program}}, {},
         P::PathUnreadable},
        {"letters it cannot carry, by the short name", "192.168.0.10", cjk, {{cjk, game}, {elf, program}},
         {{cjk, "C:\\g\\9C48~1.BIN"}}, P::None, "C:\\g\\9C48~1.BIN"},
        {"too long, no short name", "192.168.0.10", longPath, {{longPath, game}, {elf, program}}, {}, P::PathTooLong},
        {"too long, the short name too", "192.168.0.10", longPath, {{longPath, game}, {elf, program}},
         {{longPath, stillLong}}, P::PathTooLong},
        {"too long, by the short name", "192.168.0.10", longPath, {{longPath, game}, {elf, program}},
         {{longPath, fits}}, P::None, fits},
        {"no ps2client, before korvane.elf", "192.168.0.10", "C:\\g\\game.bin", {{"C:\\g\\game.bin", game}}, {},
         P::NoPs2client, {}, &noPs2client},
        {"no korvane.elf anywhere", "192.168.0.10", "C:\\g\\game.bin", {{"C:\\g\\game.bin", game}}, {},
         P::NoEmulator},
        {"a korvane.elf that is no program", "192.168.0.10", "C:\\g\\game.bin",
         {{"C:\\g\\game.bin", game}, {elf, page}}, {}, P::EmulatorNotElf},
        {"everything there", "192.168.0.10", "C:\\g\\game.bin", {{"C:\\g\\game.bin", game}, {elf, program}}, {},
         P::None, "C:\\g\\game.bin"},
        {"no image at all: korvane alone", "192.168.0.10", "", {{elf, program}}, {}, P::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Disk disk;
        disk.files = c.files;
        disk.shorts = c.shorts;
        const launch::Plan plan = launch::Prepare(c.address, c.path, c.at ? *c.at : places, disk);
        EXPECT_EQ(int(plan.problem), int(c.problem));
        if (c.problem == P::ImageMissing || c.problem == P::ImageEmpty || c.problem == P::ImageIsArchive)
            EXPECT_EQ(plan.file, c.path) << "the refusal names the file";
        if (c.problem == P::NoEmulator)
            EXPECT_EQ(plan.searched, (std::vector<std::string>{"C:\\start", ownFolder, "C:\\g"}));
        if (c.problem == P::EmulatorNotElf) EXPECT_EQ(plan.file, elf);
        if (c.problem != P::None) continue;
        EXPECT_EQ(plan.launch.commandLine, launch::BuildCommandLine("192.168.0.10", c.sent));
        EXPECT_EQ(plan.launch.folder, ownFolder);
        EXPECT_EQ(plan.launch.program, ownFolder + "\\ps2client.exe");
    }
    RemoveTree(own);
    RemoveTree(bare);
}

// ---- Run's steps while the player does other things ----

// A loopback address of this build's own (KORVANE_LOOPBACK: the first
// three numbers), clear of the watch suite's.
std::wstring At(int host) {
    wchar_t prefix[32] = L"127.0.99";
    GetEnvironmentVariableW(L"KORVANE_LOOPBACK", prefix, 32);
    return prefix + (L"." + std::to_wstring(host));
}

// What Run starts meets its console, as ps2client does, while this lives.
struct MeetingConsoles {
    MeetingConsoles() { SetEnvironmentVariableW(L"KORVANE_STANDIN_CONSOLE", L"1"); }
    ~MeetingConsoles() { SetEnvironmentVariableW(L"KORVANE_STANDIN_CONSOLE", nullptr); }
};

// A start held back, as a virus scan holds a program's; an end that takes
// its time, as a process slow to go.
launch::Started SlowStart(const launch::Launch& launch) {
    Sleep(1000);
    return launch::Start(launch);
}
void SlowEnd(std::span<void* const> processes) {
    Sleep(1500);
    watch::EndAndWait(processes);
}

// The stand-ins started in a folder, by their records (PID-QPC.txt): their
// ids and when each started, on the performance counter.
struct Recorded {
    DWORD pid;
    long long qpc;
    std::string record;  // what it wrote: its command line among it
};
std::vector<Recorded> StandinsOf(const std::wstring& root) {
    std::vector<Recorded> found;
    WIN32_FIND_DATAW data;
    const HANDLE calls = FindFirstFileW((root + L"\\calls\\*.txt").c_str(), &data);
    for (BOOL more = calls != INVALID_HANDLE_VALUE; more; more = FindNextFileW(calls, &data)) {
        const std::wstring name = data.cFileName;
        const size_t dash = name.find(L'-');
        if (dash == std::wstring::npos) continue;
        std::string record(4096, '\0');
        const HANDLE file = CreateFileW((root + L"\\calls\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
        DWORD read = 0;
        if (file != INVALID_HANDLE_VALUE) {
            ReadFile(file, record.data(), DWORD(record.size()), &read, nullptr);
            CloseHandle(file);
        }
        record.resize(read);
        found.push_back({DWORD(_wtoi(name.c_str())), std::wcstoll(name.c_str() + dash + 1, nullptr, 10), record});
    }
    if (calls != INVALID_HANDLE_VALUE) FindClose(calls);
    return found;
}

// For a helper thread: polls until condition holds or timeoutMs passes.
template <class Condition>
bool Eventually(Condition condition, DWORD timeoutMs) {
    for (const DWORD start = GetTickCount(); !condition(); Sleep(20))
        if (GetTickCount() - start >= timeoutMs) return condition();
    return true;
}

bool Alive(DWORD pid) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return false;
    const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
}

long long MsSince(long long qpc) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (now.QuadPart - qpc) * 1000 / frequency.QuadPart;
}

// The stand-ins meeting a console never exit: a test ends what it started.
void EndStandins(const std::wstring& root) {
    for (const Recorded& r : StandinsOf(root))
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, r.pid)) {
            wchar_t image[MAX_PATH];
            DWORD size = MAX_PATH;
            if (QueryFullProcessImageNameW(process, 0, image, &size) &&
                std::wstring(image, size).ends_with(L"\\ps2client.exe"))
                TerminateProcess(process, 1);
            CloseHandle(process);
        }
}

// The visible dialogs (#32770) of this process: boxes, About, Open.
struct Dialog {
    HWND window, owner;
    std::wstring title, text;
};
BOOL CALLBACK AddDialog(HWND w, LPARAM list) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    wchar_t cls[16] = {};
    GetClassNameW(w, cls, 16);
    if (pid == GetCurrentProcessId() && std::wstring(cls) == L"#32770" && IsWindowVisible(w)) {
        wchar_t title[256] = {}, text[1024] = {};
        GetWindowTextW(w, title, 256);
        GetDlgItemTextW(w, 0xFFFF, text, 1024);
        reinterpret_cast<std::vector<Dialog>*>(list)->push_back({w, GetWindow(w, GW_OWNER), title, text});
    }
    return TRUE;
}
std::vector<Dialog> Dialogs() {
    std::vector<Dialog> list;
    EnumWindows(AddDialog, reinterpret_cast<LPARAM>(&list));
    return list;
}

// Work for a helper thread while the test's own thread takes the window's
// messages (and runs its modal boxes): the helper's function; then, so
// that no box left up can hold the test, every dialog of the process
// closed until the test's thread is out of its loop.
template <class Work>
void WithHelper(Work work, DWORD timeoutMs) {
    struct Call {
        Work* work;
        std::atomic<bool> worked{false}, stop{false};
        static DWORD WINAPI Run(void* self) {
            auto* call = static_cast<Call*>(self);
            (*call->work)();
            call->worked = true;
            while (!call->stop) {
                for (const Dialog& d : Dialogs()) PostMessageW(d.window, WM_COMMAND, IDCANCEL, 0);
                Sleep(100);
            }
            return 0;
        }
    } call{&work};
    const HANDLE helper = CreateThread(nullptr, 0, Call::Run, &call, 0, nullptr);
    ASSERT_TRUE(helper);
    EXPECT_TRUE(PumpUntil([&] { return call.worked.load(); }, timeoutMs)) << "the helper never finished";
    call.stop = true;
    WaitForSingleObject(helper, INFINITE);
    CloseHandle(helper);
}

// Two Runs whose starts are held back, as a virus scan holds a program's,
// to a console that never answers: one window closed at once, About opened
// over the other and kept up past the deadline. Each ps2client is watched
// from its own start and ended on its own deadline; the closed launcher
// stays hidden till then, tells it in a box of its own and goes; nothing
// shows over About, and its word comes once About closes.
TEST(InProcessRun, ClosedOrUnderAboutDuringTheStartEachPs2clientIsWatchedFromItsStart) {
    RunFolder folder(L"korvane-slowstart-");
    ASSERT_TRUE(folder.Ready());
    const std::wstring console = At(151);
    TestConsole silent(Narrow(console), TestConsole::Answer::NeverAnswers);
    ASSERT_TRUE(silent.Listening());
    MeetingConsoles meeting;
    // Told apart by their games.
    MakeFile(folder.Root() + L"\\alone.bin", "the game");
    TForm1 closed, under;
    for (TForm1* form : {&closed, &under}) {
        ASSERT_FALSE(form->CreateWnd());
        ShowWindow(form->Handle(), SW_SHOWNA);
        form->StartPs2client = SlowStart;
        form->edIP->SetText(Narrow(console));
        form->edPath->SetText(Narrow(folder.Root()) + (form == &closed ? "\\alone.bin" : "\\game.bin"));
        form->btnRunClick(form->btnRun);
    }
    closed.Close();
    ASSERT_TRUE(closed.Handle()) << "closed during Run's start: gone, what it starts unwatched";
    EXPECT_FALSE(IsWindowVisible(closed.Handle()));
    PostMessageW(under.Button1->Handle(), BM_CLICK, 0, 0);

    struct Seen {
        long long ended = -1, told = -1;  // ms after its start
        std::wstring said;
    } alone, about;
    std::wstring over;
    WithHelper(
        [&] {
            std::vector<Recorded> started;
            if (!Eventually([&] { return (started = StandinsOf(folder.Root())).size() == 2; }, 10000)) return;
            const Recorded& alonesOwn =
                started[0].record.find("alone.bin") != std::string::npos ? started[0] : started[1];
            const auto aboutBox = [] {
                for (const Dialog& d : Dialogs())
                    if (d.title == L"О программе") return d.window;
                return HWND{};
            };
            // Up to 2 s past both deadlines, About up: the closed one's box
            // taken as it comes, none other.
            while (MsSince(std::max(started[0].qpc, started[1].qpc)) < 17000) {
                for (const Recorded& r : started) {
                    Seen& seen = &r == &alonesOwn ? alone : about;
                    if (seen.ended < 0 && !Alive(r.pid)) seen.ended = MsSince(r.qpc);
                }
                for (const Dialog& d : Dialogs())
                    if (!d.owner && alone.said.empty()) {
                        alone.said = d.text;
                        alone.told = MsSince(alonesOwn.qpc);
                        PostMessageW(d.window, WM_COMMAND, IDOK, 0);
                    } else if (d.owner && d.title != L"О программе") {
                        over = d.text;
                    }
                if (!aboutBox()) over = L"About closed on its own";
                Sleep(50);
            }
            PostMessageW(aboutBox(), WM_COMMAND, IDOK, 0);
            const DWORD closedAt = GetTickCount();
            for (; about.said.empty() && GetTickCount() - closedAt < 3000; Sleep(20))
                for (const Dialog& d : Dialogs())
                    if (d.owner == under.Handle() && d.title != L"О программе") {
                        about.said = d.text;
                        about.told = GetTickCount() - closedAt;
                        PostMessageW(d.window, WM_COMMAND, IDOK, 0);
                    }
            Eventually([&] { return !IsWindow(closed.Handle()); }, 3000);
        },
        40000);
    const std::wstring unanswered = L"Приставка по адресу " + console + L" не ответила";
    for (const Seen* seen : {&alone, &about}) {
        SCOPED_TRACE(seen == &alone ? "closed" : "under About");
        EXPECT_GE(seen->ended, 15000 - 300) << "ended before its deadline, counted from its start";
        EXPECT_LE(seen->ended, 15000 + 1000) << "its deadline counted from later than its start";
        EXPECT_EQ(seen->said.rfind(unanswered, 0), 0u) << Narrow(seen->said);
    }
    EXPECT_LE(alone.told, 15000 + 1500) << "the closed launcher's word came late";
    EXPECT_TRUE(over.empty()) << "shown over About: " << Narrow(over);
    EXPECT_GE(about.told, 0);
    EXPECT_LT(about.told, 1000) << "the word long after About closed";
    EXPECT_FALSE(closed.Handle()) << "the closed launcher stays with nothing left";
    EXPECT_TRUE(under.Handle());
    EndStandins(folder.Root());
}

// Run again while the older ps2client takes its time to go: the window
// answers throughout, and the newer starts once the older is gone.
TEST(InProcessRun, RunAgainWaitsForTheOlderAsideTheWindowAnswering) {
    RunFolder folder(L"korvane-again-");
    ASSERT_TRUE(folder.Ready());
    TestConsole silent(Narrow(At(152)), TestConsole::Answer::NeverAnswers);
    ASSERT_TRUE(silent.Listening());
    MeetingConsoles meeting;
    TForm1 form;
    ASSERT_FALSE(form.CreateWnd());
    ShowWindow(form.Handle(), SW_SHOWNA);
    form.edIP->SetText(Narrow(At(152)));
    form.edPath->SetText(Narrow(folder.Root()) + "\\game.bin");
    form.btnRunClick(form.btnRun);
    ASSERT_TRUE(PumpUntil([&] { return StandinsOf(folder.Root()).size() == 1 && !form.RunUnderWay(); }, 10000));
    const DWORD older = StandinsOf(folder.Root())[0].pid;

    form.EndPs2clients = SlowEnd;
    std::atomic<bool> done{false};
    DWORD slowest = 0;
    const HWND window = form.Handle();
    const DWORD clicked = GetTickCount();
    form.btnRunClick(form.btnRun);
    WithHelper(
        [&] {
            while (!done) {
                const DWORD asked = GetTickCount();
                DWORD_PTR result;
                if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result)) slowest = 5000;
                slowest = std::max(slowest, GetTickCount() - asked);
                if (StandinsOf(folder.Root()).size() == 2) done = true;
                if (GetTickCount() - clicked > 10000) done = true;
                Sleep(100);
            }
        },
        15000);
    EXPECT_GE(GetTickCount() - clicked, 1500u) << "the newer did not wait for the older";
    EXPECT_LT(slowest, 1000u) << "the window did not answer for " << slowest << " ms";
    const auto started = StandinsOf(folder.Root());
    ASSERT_EQ(started.size(), 2u) << "Run again started nothing";
    EXPECT_FALSE(Alive(older)) << "the older still runs";
    const DWORD newer = started[0].pid == older ? started[1].pid : started[0].pid;
    EXPECT_TRUE(Alive(newer));
    EndStandins(folder.Root());
}

// The window shown and Run refused (no address): the launcher's box comes.
void Refuse(TForm1& form) {
    ASSERT_FALSE(form.CreateWnd());
    ShowWindow(form.Handle(), SW_SHOWNA);
    form.edIP->SetText("");
    form.btnRunClick(form.btnRun);
}

// For a helper thread: the one dialog of this process, once there is
// exactly one; null where none comes in time.
HWND TheOnlyDialog(DWORD timeoutMs) {
    HWND box = nullptr;
    Eventually([&] {
        const auto shown = Dialogs();
        if (shown.size() == 1) box = shown[0].window;
        return box != nullptr;
    }, timeoutMs);
    return box;
}

// Clicks posted to the buttons while the launcher's box is up (by another
// program, say) do nothing: no About over the box, no Run, no Open, then
// or after.
TEST(InProcessRun, AClickPostedUnderTheLaunchersBoxDoesNothing) {
    TForm1 form;
    ASSERT_NO_FATAL_FAILURE(Refuse(form));
    std::vector<Dialog> whileUp, after;
    WithHelper(
        [&] {
            const HWND box = TheOnlyDialog(10000);
            if (!box) return;
            for (tk::TButton* button : {form.Button1, form.btnRun, form.btnOpen})
                PostMessageW(button->Handle(), BM_CLICK, 0, 0);
            Sleep(500);
            whileUp = Dialogs();
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            Eventually([&] { return !IsWindow(box); }, 5000);
            Sleep(500);
            after = Dialogs();
            for (const Dialog& d : after) PostMessageW(d.window, WM_COMMAND, IDCANCEL, 0);
        },
        20000);
    ASSERT_EQ(whileUp.size(), 1u) << "a second window over the box: " << Narrow(whileUp.back().title);
    EXPECT_EQ(whileUp[0].text, L"Введите IP-адрес приставки.");
    EXPECT_TRUE(after.empty()) << "a click taken once the box closed: " << Narrow(after[0].title);
    PumpUntil([] { return false; }, 500);
}

// A close posted while the launcher's box is up (by another program: the
// window is disabled under it) takes neither the box nor the program
// before the player has read it; once it is dismissed, the close goes on.
TEST(InProcessRun, ACloseUnderTheLaunchersBoxWaitsForIt) {
    TForm1 form;
    ASSERT_NO_FATAL_FAILURE(Refuse(form));
    bool boxStayed = false, windowStayed = false;
    WithHelper(
        [&] {
            const HWND box = TheOnlyDialog(10000);
            if (!box) return;
            PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
            Sleep(500);
            boxStayed = IsWindowVisible(box);
            windowStayed = IsWindow(form.Handle());
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            Eventually([&] { return !form.Handle(); }, 5000);
        },
        20000);
    EXPECT_TRUE(boxStayed) << "the box went with the close, unread";
    EXPECT_TRUE(windowStayed);
    EXPECT_FALSE(form.Handle()) << "the close did not go on once the box was dismissed";
}

}  // namespace
