// Start-up, launch latency (from Run's release) and memory of the launcher
// against the floor, interleaved round by round in one Wine session, for
// the shipped 32-bit build and the 64-bit one; what one read of the TCP
// table costs here; what the watch costs while a game is played; then the
// shipped file's size, sections and imports.
#include "DpiAware.h"
#include "Driver.h"
#include "PeFile.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Program {
    std::wstring exe, windowClass, runCaption;
    std::vector<double> startup, latency, workingSet, privateBytes;
};

struct Stats {
    double median, min, max;
};

Stats StatsOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
}

void Round(Program& p, const Sandbox& box, bool record) {
    Launcher app(p.exe, L"", p.windowClass);
    double startup = app.StartupMs();
    Memory memory = MemoryOf(app);
    HWND run = app.Button(p.runCaption);
    size_t before = box.Calls().size();
    // Pressed as a person presses: down, about 80 ms, up; a button clicks
    // at the release, which the latency counts from.
    RECT r;
    GetClientRect(run, &r);
    const LPARAM centre = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageW(run, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    Sleep(80);
    LARGE_INTEGER clicked;
    QueryPerformanceCounter(&clicked);
    PostMessageW(run, WM_LBUTTONUP, 0, centre);
    std::vector<Call> calls = box.WaitForCalls(before + 1);
    long long started = 0;
    for (const Call& c : calls) started = std::max(started, c.qpc);
    app.Close();
    if (!record) return;
    p.startup.push_back(startup);
    p.latency.push_back(MsBetween(clicked.QuadPart, started));
    p.workingSet.push_back(double(memory.workingSet) / 1024);
    p.privateBytes.push_back(double(memory.privateBytes) / 1024);
}

// How far the ratio of medians could move with other rounds of the same
// machine: the 5th and 95th percentiles over resamples of the rounds, with
// a fixed seed, so that the same figures give the same range.
std::pair<double, double> RatioRange(const std::vector<double>& a, const std::vector<double>& b) {
    std::mt19937 random(1);
    auto resample = [&random](const std::vector<double>& v) {
        std::vector<double> drawn(v.size());
        std::uniform_int_distribution<size_t> pick(0, v.size() - 1);
        for (double& x : drawn) x = v[pick(random)];
        return StatsOf(drawn).median;
    };
    std::vector<double> ratios(2000);
    for (double& r : ratios) r = resample(a) / resample(b);
    std::sort(ratios.begin(), ratios.end());
    return {ratios[ratios.size() / 20], ratios[ratios.size() - 1 - ratios.size() / 20]};
}

// The ratio of medians and its range, as "1.02 [0.97 1.06]".
std::string RatioText(const std::vector<double>& a, const std::vector<double>& b) {
    auto [low, high] = RatioRange(a, b);
    char text[48];
    snprintf(text, sizeof text, "%.2f [%.2f %.2f]", StatsOf(a).median / StatsOf(b).median, low, high);
    return text;
}

void Row(const char* what, const std::vector<double>& a, const std::vector<double>& b, double target) {
    Stats sa = StatsOf(a), sb = StatsOf(b);
    double ratio = sa.median / sb.median;
    printf("%-20s %9.1f [%7.1f %7.1f] %9.1f [%7.1f %7.1f] %18s  (target <= %.2f%s)\n", what, sa.median, sa.min,
           sa.max, sb.median, sb.min, sb.max, RatioText(a, b).c_str(), target, ratio <= target ? "" : ", missed");
}

double Spread(const std::vector<double>& v) {
    Stats s = StatsOf(v);
    return (s.max - s.min) / s.median * 100;
}

// The file's size, and its code and data apart from resources, against
// the guard rails when given (0: none).
void Sizes(const char* what, const std::wstring& path, double maxKiB = 0, double maxCodeKiB = 0) {
    PeFile pe = ReadPe(path);
    DWORD size = DWORD(Slurp(path).size()), code = 0, resources = 0;
    for (const auto& [name, bytes] : pe.sections) (name == ".rsrc" ? resources : code) += bytes;
    auto verdict = [](double kib, double max) {
        static char text[48];
        if (max > 0) snprintf(text, sizeof text, " (guard rail <= %.0f KiB%s)", max, kib <= max ? "" : ", exceeded");
        return max > 0 ? text : "";
    };
    printf("%s: %lu bytes (%.1f KiB)%s;", what, size, size / 1024.0, verdict(size / 1024.0, maxKiB));
    printf(" code and data %lu bytes (%.1f KiB)%s, resources %lu bytes\n  imports:", code, code / 1024.0,
           verdict(code / 1024.0, maxCodeKiB), resources);
    for (const auto& dll : pe.imports) printf(" %s", dll.c_str());
    printf("\n  sections:");
    for (const auto& [name, bytes] : pe.sections) printf(" %s %lu", name.c_str(), bytes);
    printf("\n");
}

// The launcher and the floor of one architecture, interleaved round by
// round, and the floor again from a folder of its own: the floor against
// itself reads what the machine's noise alone makes of a ratio.
void Compare(const char* title, const std::wstring& tag, const std::wstring& launcherExe,
             const std::wstring& floorExe, int rounds) {
    const int warmup = 2;
    // Each in a folder of its own beside a stand-in ps2client, under the
    // same file name.
    Sandbox launcherBox(L"bench-launcher-" + tag, true, launcherExe);
    Sandbox floorBox(L"bench-floor-" + tag, true, floorExe);
    Sandbox againBox(L"bench-floor-again-" + tag, true, floorExe);
    Program launcher{launcherBox.Launcher(), L"TForm1", design::kRun};
    Program floor{floorBox.Launcher(), L"Floor", L"Запустить"};
    Program again{againBox.Launcher(), L"Floor", L"Запустить"};
    struct Turn {
        Program& program;
        const Sandbox& box;
    };
    const Turn turns[] = {{launcher, launcherBox}, {floor, floorBox}, {again, againBox}};

    for (int i = 0; i < warmup + rounds; ++i) {
        // Each goes first, second and third in turn.
        bool record = i >= warmup;
        for (int k = 0; k < 3; ++k) Round(turns[(i + k) % 3].program, turns[(i + k) % 3].box, record);
    }

    printf("%s builds under Wine in Xvfb, one prefix and display; %d rounds each after %d warm-up rounds, "
           "interleaved\n\n",
           title, rounds, warmup);
    printf("%-20s %27s %27s %18s\n", "", "launcher median [min max]", "floor median [min max]", "ratio [90 % range]");
    Row("start-up, ms", launcher.startup, floor.startup, 1.05);
    Row("launch latency, ms", launcher.latency, floor.latency, 1.05);
    Row("working set, KiB", launcher.workingSet, floor.workingSet, 1.05);
    Row("private bytes, KiB", launcher.privateBytes, floor.privateBytes, 1.05);
    printf("\nnoise, (max - min) / median: start-up %.0f%% / %.0f%%, launch latency %.0f%% / %.0f%% "
           "(launcher / floor)\n",
           Spread(launcher.startup), Spread(floor.startup), Spread(launcher.latency), Spread(floor.latency));
    printf("the floor against itself: start-up %s, launch latency %s\n\n",
           RatioText(again.startup, floor.startup).c_str(), RatioText(again.latency, floor.latency).c_str());
}

// What one Open costs the launcher: the dialog shown, then cancelled. Its
// libraries stay loaded afterwards, as they would for the player.
void OpenCost(const char* title, const std::wstring& tag, const std::wstring& exe) {
    Sandbox box(L"bench-open-" + tag, true, exe);
    std::vector<double> shown, added;
    for (int i = 0; i < 5; ++i) {
        Launcher app(box.Launcher());
        SIZE_T before = MemoryOf(app).privateBytes;
        LARGE_INTEGER clicked, ready;
        QueryPerformanceCounter(&clicked);
        HWND dialog = OpenDialog(app);
        QueryPerformanceCounter(&ready);
        if (!dialog) {
            printf("%s: the open dialog did not show\n", title);
            return;
        }
        Press(dialog, IDCANCEL);
        WaitUntil([&] { return !IsWindow(dialog); });
        SIZE_T after = MemoryOf(app).privateBytes;
        shown.push_back(MsBetween(clicked.QuadPart, ready.QuadPart));
        added.push_back((double(after) - double(before)) / 1024);
    }
    Stats s = StatsOf(shown), a = StatsOf(added);
    printf("%s, one Open shown and cancelled, 5 rounds: dialog up in %.0f ms [%.0f %.0f], "
           "private bytes +%.0f KiB [%.0f %.0f]\n\n",
           title, s.median, s.min, s.max, a.median, a.min, a.max);
}

// CPU time, in seconds, from the Unix side: the whole machine's busy time,
// and the Unix process running exe (Wine names it by its Windows path).
double MachineBusySeconds() {
    const std::string stat = Slurp(L"Z:\\proc\\stat");
    // cpu  user nice system idle iowait irq softirq steal
    unsigned long long t[8] = {};
    if (sscanf(stat.c_str(), "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &t[0], &t[1], &t[2], &t[3], &t[4],
               &t[5], &t[6], &t[7]) != 8)
        return 0;
    return double(t[0] + t[1] + t[2] + t[5] + t[6] + t[7]) / 100;
}

double ProcessSeconds(const std::wstring& exe) {
    for (const std::wstring& dir : UnixProcesses(exe)) {
        // pid (comm) state ... utime stime: the 14th and 15th fields.
        const std::string stat = Slurp(dir + L"\\stat");
        const size_t paren = stat.rfind(')');
        if (paren == std::string::npos) continue;
        const char* at = stat.c_str() + paren + 2;
        for (int field = 3; field < 14 && at; ++field) at = strchr(at, ' ') ? strchr(at, ' ') + 1 : nullptr;
        if (!at) continue;
        char* end = nullptr;
        const unsigned long long user = strtoull(at, &end, 10), system = strtoull(end, nullptr, 10);
        return double(user + system) / 100;
    }
    return 0;
}

// CPU over a span, in percent of one core: the launcher's and the machine's.
struct Load {
    double launcher, machine;
};

Load LoadOver(const std::wstring& exe, int seconds) {
    const double launcher = ProcessSeconds(exe), machine = MachineBusySeconds();
    Sleep(DWORD(seconds) * 1000);
    return {(ProcessSeconds(exe) - launcher) / seconds * 100, (MachineBusySeconds() - machine) / seconds * 100};
}

// What the watch costs while a game is played: the launcher left idle
// with no ps2client, then with its ps2client serving a console, for the
// same span each.
void PlayCost(const char* title, const std::wstring& tag, const std::wstring& exe, int seconds) {
    Sandbox box(L"bench-play-" + tag, true, exe);
    const std::wstring address = L"127.0.77.2", image = MakeImage(box.Dir() + L"\\game.bin");
    TestConsole console(Utf8(address), TestConsole::Answer::Serves);
    SetEnvironmentVariableW(L"KORVANE_STANDIN_CONSOLE", L"1");
    Launcher app(box.Launcher());
    SetEnvironmentVariableW(L"KORVANE_STANDIN_CONSOLE", nullptr);
    Linger(2000);
    const Load idle = LoadOver(app.Exe(), seconds);

    SendMessageW(app.AddressEdit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(address.c_str()));
    SendMessageW(app.PathEdit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(image.c_str()));
    SendMessageTimeoutW(app.Button(design::kRun), BM_CLICK, 0, 0, SMTO_NORMAL, Paced(10000), nullptr);
    if (!console.Listening() || !WaitUntil([&] { return console.Accepted() == 1; }, Paced(10000))) {
        printf("%s: ps2client did not reach the console\n\n", title);
        return;
    }
    Linger(2000);  // its verdict given: the watch at its playing pace
    const Load play = LoadOver(app.Exe(), seconds);
    box.EndStandins();
    printf("%s, CPU over %d s, %% of one core: idle with no ps2client: launcher %.2f, machine %.2f; "
           "its ps2client serving a console: launcher %.2f, machine %.2f\n\n",
           title, seconds, idle.launcher, idle.machine, play.launcher, play.machine);
}

// What Run's note of the TCP table costs on this machine (taken as Run
// goes down, before ps2client starts): the IP helper's load (the first
// press's), then reads as Run makes them, with the machine's CPU they
// take. Under Wine a read is the kernel's walk of its whole connection
// table, twice per address family.
void TableReadCost() {
    using Get = DWORD WINAPI(void*, DWORD*, BOOL, ULONG, TCP_TABLE_CLASS, ULONG);
    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    HMODULE iphlpapi = LoadLibraryW(L"iphlpapi.dll");
    QueryPerformanceCounter(&after);
    auto* get = iphlpapi ? reinterpret_cast<Get*>(GetProcAddress(iphlpapi, "GetExtendedTcpTable")) : nullptr;
    if (!get) {
        printf("the TCP table: the IP helper could not be loaded\n\n");
        return;
    }
    const double load = MsBetween(before.QuadPart, after.QuadPart);
    const int reads = 50;
    std::vector<char> buffer(64 * 1024);
    std::vector<double> each;
    const double busy = MachineBusySeconds();
    for (int i = 0; i < reads; ++i) {
        DWORD size = DWORD(buffer.size());
        QueryPerformanceCounter(&before);
        const DWORD result = get(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_ALL, 0);
        QueryPerformanceCounter(&after);
        if (result != NO_ERROR) {
            printf("the TCP table: a read failed (%lu)\n\n", result);
            return;
        }
        each.push_back(MsBetween(before.QuadPart, after.QuadPart));
    }
    const double cpu = (MachineBusySeconds() - busy) * 1000 / reads;
    const Stats s = StatsOf(each);
    // The walk's length: the kernel sizes the table by the machine's memory.
    const std::string buckets = Slurp(L"Z:\\proc\\sys\\net\\ipv4\\tcp_ehash_entries");
    printf("the TCP table as Run notes it on the press, %d reads: %.1f ms [%.1f %.1f] each, "
           "%.1f ms of the machine's CPU each (the kernel's connection table: %lu buckets); "
           "the IP helper loaded in %.1f ms\n\n",
           reads, s.median, s.min, s.max, cpu, strtoul(buckets.c_str(), nullptr, 10), load);
}

}  // namespace

int wmain() {
    BecomeDpiAware();
    // Start-up's and launch latency's spread reaches their median under
    // Wine on a busy machine: with fewer rounds the median moves by more
    // than the 5 % it is held to (the range printed beside each ratio
    // says by how much).
    const int rounds = std::max(15, _wtoi(EnvOr(L"KORVANE_ROUNDS", L"81").c_str()));
    if (EnvOr(L"KORVANE_I386") == L"1")
        Compare("32-bit", L"32", EnvOr(L"KORVANE_EXE32"), EnvOr(L"KORVANE_FLOOR32"), rounds);
    else
        printf("32-bit builds: not measured, this kernel runs i386 programs only under emulation,\n"
               "whose timings would measure the emulator\n\n");
    Compare("64-bit", L"64", EnvOr(L"KORVANE_EXE64"), EnvOr(L"KORVANE_FLOOR64"), rounds);
    if (EnvOr(L"KORVANE_I386") == L"1") OpenCost("32-bit launcher", L"32", EnvOr(L"KORVANE_EXE32"));
    OpenCost("64-bit launcher", L"64", EnvOr(L"KORVANE_EXE64"));
    TableReadCost();
    const int seconds = std::max(1, _wtoi(EnvOr(L"KORVANE_PLAY_SECONDS", L"60").c_str()));
    if (EnvOr(L"KORVANE_I386") == L"1") PlayCost("32-bit launcher", L"32", EnvOr(L"KORVANE_EXE32"), seconds);
    PlayCost("64-bit launcher", L"64", EnvOr(L"KORVANE_EXE64"), seconds);
    printf("memory is read from the Unix process behind each Wine process (VmRSS, RssAnon)\n\n");
    Sizes("shipped 32-bit run-korvane.exe", EnvOr(L"KORVANE_EXE32"), 224, 72);
    Sizes("32-bit floor.exe", EnvOr(L"KORVANE_FLOOR32"));
    printf("guard rail: only DLLs that ship with Windows (checked by the tests' exe.resources)\n");
    return 0;
}
