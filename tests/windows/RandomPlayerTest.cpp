// A seeded random player: sessions of what a player might do around Run
// (presses by the mouse and by Space with the fields changed meanwhile,
// typing, Open and About, drops, posted clicks, closes, boxes dismissed
// whenever), against consoles that serve, refuse, stay silent or are
// nobody on the PC's network, each session held to what the launcher
// promises whatever the order: it stays alive and answering, shows one box
// at a time and none over its other windows, ends every ps2client that did
// not reach its console by its deadline and its grace, tells each verdict
// by what the console did, and ends once closed with nothing left.
//
// A session is made from its seed alone; a failed one prints its seed and
// its actions. KORVANE_PLAYER_SEED=N replays one, KORVANE_PLAYER_SESSIONS=N
// runs N (seeds from KORVANE_PLAYER_FIRST, 1 unless told); unless told,
// the first three short ones (see Short) run. KORVANE_PLAYER_VERBOSE=1
// prints every session's actions.
//
// It runs in the network lane only (tests/wine/network-lane.sh): there
// 10.77.0.0/24 is the PC's own network, where nobody answers.
#include "Driver.h"
#include "PcNetworks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kDeadlineMs = 15000;  // the launcher's, from ps2client's start
constexpr DWORD kGraceMs = 5000;      // past it, one the system cannot judge is let go

// ---- What the launcher says, in one place: a change of wording is one edit here.

enum class Kind { Serves, Refuses, Silent, Nobody };

struct KindWords {
    const char* name;     // for the log
    const wchar_t* word;  // the key word of a box about such a console (a stem); none for one that serves
};
constexpr KindWords kKinds[] = {
    {"serves", nullptr},
    {"refuses", L"отклон"},
    {"stays silent", L"не ответила"},
    {"nobody there", L"никто не отвечает"},
};
const KindWords& Words(Kind kind) { return kKinds[int(kind)]; }

// Run's own words the player can bring about: an address that is none, an
// image that is not there.
constexpr const wchar_t* kRunWords[] = {L"IP-адрес приставки", L"образа диска не найден"};
constexpr wchar_t kAboutTitle[] = L"О программе";
constexpr wchar_t kOpenTitle[] = L"Open existing file";

// What the player types for an address that is none.
constexpr const wchar_t* kNoAddresses[] = {L"", L"10.77.0", L"300.1.2.3"};

// ---- Sessions, from their seed.

// splitmix64: the same sequence from a seed on every build and library.
class Rng {
public:
    // The seed stirred first, so that neighbouring seeds part at once.
    explicit Rng(unsigned long long seed) : state_(seed) { state_ = Next(); }
    unsigned long long Next() {
        unsigned long long z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Between(int lo, int hi) { return lo + int(Next() % (unsigned long long)(hi - lo + 1)); }
    bool Chance(int percent) { return Between(1, 100) <= percent; }
    int Weighted(std::initializer_list<int> weights) {
        int total = 0;
        for (int w : weights) total += w;
        int pick = Between(1, total), i = 0;
        for (int w : weights) {
            if ((pick -= w) <= 0) return i;
            ++i;
        }
        return i - 1;
    }

private:
    unsigned long long state_;
};

enum class Act {
    RunMouse,     // Run by the mouse: down, held, up
    RunSpace,     // Run by Space, focused by Tab
    RunPosted,    // a click posted to Run, as another program can
    TypeAddress,  // typed by the keyboard
    TypePath,
    Open,  // clicked
    About,
    OpenPosted,  // posted, whatever is up
    AboutPosted,
    Drop,       // a file dropped from the desktop
    Close,      // WM_CLOSE posted
    CloseKeys,  // Alt+F4
};
constexpr const char* kActNames[] = {"Run by the mouse", "Run by Space",  "Run clicked by a message",
                                     "type the address", "type the path", "Open",
                                     "About",            "Open clicked by a message",
                                     "About clicked by a message",        "drop a file",
                                     "close (WM_CLOSE)", "close (Alt+F4)"};

// What goes into a field: an address (a console's by its number, or one of
// kNoAddresses as -1, -2, ...) or an image (0 and 1 are there, 2 is not).
struct Typed {
    bool address;
    int choice;
};

struct Action {
    DWORD at;  // ms from the window's showing
    Act what;
    DWORD hold = 0;              // a press: how long Run is held
    std::vector<Typed> typed;    // a press: typed while held; a typing: what
    DWORD closeAfter = 0;        // Open, About: how long the player leaves it up
    bool confirm = false;        // Open: closed by choosing the other image, else cancelled
    int file = 0;                // a drop: which image
};

struct Plan {
    unsigned long long seed;
    std::vector<Kind> consoles;
    std::vector<Action> actions;      // the last one closes the window
    std::vector<DWORD> dismissAfter;  // the n-th box is dismissed this long after it shows (cycled)
};

bool IsRun(Act a) { return a == Act::RunMouse || a == Act::RunSpace || a == Act::RunPosted; }

Plan MakePlan(unsigned long long seed) {
    Rng rng(seed);
    Plan plan{seed, {}, {}, {}};
    const int consoles = 1 + rng.Weighted({40, 40, 20});
    for (int i = 0; i < consoles; ++i) plan.consoles.push_back(Kind(rng.Weighted({30, 25, 20, 25})));
    auto typed = [&](bool address) -> Typed {
        if (address)
            return {true, rng.Chance(85) ? rng.Between(0, consoles - 1) : -rng.Between(1, int(std::size(kNoAddresses)))};
        return {false, rng.Chance(85) ? rng.Between(0, 1) : 2};
    };
    const int span = rng.Between(2500, 3500), count = rng.Between(4, 10);
    std::vector<int> times;
    for (int i = 0; i < count; ++i) times.push_back(rng.Between(50, span));
    std::sort(times.begin(), times.end());
    for (int at : times) {
        Action a{DWORD(at), Act(rng.Weighted({28, 14, 7, 10, 5, 6, 6, 5, 5, 6}))};
        switch (a.what) {
        case Act::RunMouse:
        case Act::RunSpace:
            a.hold = rng.Between(80, 150);
            if (rng.Chance(50))
                for (int n = rng.Between(1, 2); n > 0; --n) a.typed.push_back(typed(rng.Chance(60)));
            break;
        case Act::TypeAddress:
        case Act::TypePath:
            a.typed.push_back(typed(a.what == Act::TypeAddress));
            break;
        case Act::Open:
        case Act::OpenPosted:
            a.confirm = rng.Chance(30);
            [[fallthrough]];
        case Act::About:
        case Act::AboutPosted:
            a.closeAfter = rng.Between(100, rng.Chance(70) ? 700 : 2000);
            break;
        case Act::Drop:
            a.file = rng.Between(0, 1);
            break;
        default:
            break;
        }
        plan.actions.push_back(a);
    }
    if (std::none_of(plan.actions.begin(), plan.actions.end(), [](const Action& a) { return IsRun(a.what); })) {
        plan.actions.front() = Action{plan.actions.front().at, Act::RunMouse, DWORD(rng.Between(80, 150))};
    }
    // Closed at the end, or now and then early, after the first Run.
    const DWORD firstRun =
        std::find_if(plan.actions.begin(), plan.actions.end(), [](const Action& a) { return IsRun(a.what); })->at;
    const DWORD closeAt = rng.Chance(15) ? DWORD(rng.Between(int(firstRun) + 1, span + 1)) : DWORD(span + rng.Between(0, 300));
    std::erase_if(plan.actions, [&](const Action& a) { return a.at >= closeAt; });
    plan.actions.push_back(Action{closeAt, rng.Chance(30) ? Act::CloseKeys : Act::Close});
    for (int i = 0; i < 12; ++i) plan.dismissAfter.push_back(DWORD(rng.Between(0, rng.Chance(70) ? 700 : 2000)));
    return plan;
}

// Over in seconds: no console that stays silent, and at most one that does
// not serve (two such, and the second's ps2client may find the message
// port the first's, so that only the deadline tells it).
bool Short(const Plan& plan) {
    const auto unserved = std::count_if(plan.consoles.begin(), plan.consoles.end(), [](Kind k) { return k != Kind::Serves; });
    return unserved <= 1 && std::find(plan.consoles.begin(), plan.consoles.end(), Kind::Silent) == plan.consoles.end();
}

// ---- Reading the system and the launcher's windows without waiting on it.

double MsSince(long long from) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return MsBetween(from, now.QuadPart);
}

// A window's own text as the system keeps it: no message to its thread.
std::wstring Caption(HWND window) {
    wchar_t text[4096];
    const int n = GetWindowTextW(window, text, int(std::size(text)));
    return std::wstring(text, n > 0 ? n : 0);
}

// A field's text, asked of the launcher with a limit: a launcher that
// hangs fails the session instead of holding the player.
std::optional<std::wstring> FieldText(HWND edit) {
    std::wstring text(4096, L'\0');
    DWORD_PTR n = 0;
    if (!SendMessageTimeoutW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                             Paced(2000), &n))
        return std::nullopt;
    text.resize(n);
    return text;
}

// Dismiss (Launcher.h), bounded the same way.
void DismissWithin(HWND box) {
    DWORD_PTR ignored;
    SendMessageTimeoutW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0, SMTO_NORMAL, Paced(5000), &ignored);
    WaitUntil([box] { return !IsWindow(box); }, Paced(2000));
}

void SendKeyInput(WORD vk, wchar_t unicode, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = unicode ? 0 : vk;
    in.ki.wScan = unicode;
    in.ki.dwFlags = (unicode ? KEYEVENTF_UNICODE : 0) | (up ? KEYEVENTF_KEYUP : 0);
    SendInput(1, &in, sizeof in);
}

void SendMouseInput(DWORD flags, POINT at) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = (at.x * 65535) / (GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = (at.y * 65535) / (GetSystemMetrics(SM_CYSCREEN) - 1);
    in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
}

POINT Middle(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool ProcessAlive(const Call& call) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, call.pid);
    if (!process) return false;
    FILETIME created, exited, kernel, user;
    const bool same = GetProcessTimes(process, &created, &exited, &kernel, &user) &&
                      ULARGE_INTEGER{{created.dwLowDateTime, created.dwHighDateTime}}.QuadPart == call.created;
    const bool alive = same && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
}

// Whether the system names pid as the owner of an established connection
// to address's 0x4711 (as WatchTest's Connected: Wine 8 names it once the
// process first reads).
bool Connected(DWORD pid, const std::string& address) {
    const DWORD remote = inet_addr(address.c_str());
    DWORD size = 0;
    GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_ALL, 0);
    std::vector<char> buffer(size + 4096);
    size = DWORD(buffer.size());
    if (GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_ALL, 0) != NO_ERROR) return false;
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& r = table->table[i];
        if (r.dwRemoteAddr == remote && r.dwRemotePort == htons(0x4711) && r.dwOwningPid == pid &&
            r.dwState == MIB_TCP_STATE_ESTAB)
            return true;
    }
    return false;
}

// Whether text names address as a whole (127.77.0.1 is not in 127.77.0.12).
bool Names(const std::wstring& text, const std::wstring& address) {
    for (size_t at = text.find(address); at != std::wstring::npos; at = text.find(address, at + 1)) {
        const size_t end = at + address.size();
        const bool before = at == 0 || !(iswdigit(text[at - 1]) || text[at - 1] == L'.');
        // A full stop may follow; another number may not.
        const bool after = end == text.size() ||
                           (!iswdigit(text[end]) && !(text[end] == L'.' && end + 1 < text.size() && iswdigit(text[end + 1])));
        if (before && after) return true;
    }
    return false;
}

// Inside the network lane: the PC holds 10.77.0.1/24.
bool InNetworkLane() {
    const std::pair<DWORD, DWORD> lane{inet_addr("10.77.0.1"), inet_addr("255.255.255.0")};
    const auto networks = PcNetworks();
    return std::find(networks.begin(), networks.end(), lane) != networks.end();
}

// Fresh addresses for every console of a run: nothing an earlier session
// left (a listener, the neighbour table's memory of an address) meets a
// later one.
std::mutex addressesMutex;
int nextLoopback = 0, nextNobody = 0;
std::wstring NewAddress(Kind kind) {
    std::lock_guard<std::mutex> lock(addressesMutex);
    if (kind == Kind::Nobody) return L"10.77.0." + std::to_wstring(2 + nextNobody++ % 253);
    const int n = nextLoopback++;
    return L"127.77." + std::to_wstring(n / 200 % 250) + L"." + std::to_wstring(10 + n % 200);
}

std::string Printf(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// ---- One session.

class Session {
public:
    Session(const Plan& plan, int number) : plan_(plan), box_(L"player-" + std::to_wstring(number)) {}
    ~Session() { Stop(); }

    // From the launcher's start to its window's close: the player's turn
    // at the keyboard and mouse.
    void Play();
    // After the close: the boxes dismissed as planned, the launcher's end
    // awaited, and the last checks.
    void Finish();

    bool Failed() const { return !failures_.empty(); }
    std::string Report() const;
    std::string Summary() const;
    std::string FirstFailure() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return Printf("seed %llu:", plan_.seed) + (failures_.empty() ? std::string(" passed") : failures_.front());
    }

private:
    struct ConsoleAt {
        Kind kind;
        std::wstring address;
        std::unique_ptr<TestConsole> console;
    };
    enum class What { Box, Open, About };
    struct Seen {
        HWND window;
        What what;
        std::wstring text;  // a box's message
        double at, gone = -1;
        bool planned = false, dismissed = false;  // dismissed: by the player
    };
    struct Started {
        Call call;
        double at;  // from its own record
        bool checked = false;
    };
    struct Release {  // Run let go: the address in the field just before
        double at;
        std::wstring address;
    };
    struct Pending {  // a box, the Open dialog or About the player will close
        What what;
        double due;
        bool confirm;
        HWND window = nullptr;  // a box: that one
    };

    double Now() const { return MsSince(t0_); }
    void Log(const std::string& line);
    void LogAt(double at, const std::string& line);
    void Fail(const std::string& what);
    void FailOnce(const std::string& key, const std::string& what);
    std::string ConsoleName(const std::string& host) const;
    const ConsoleAt* ConsoleFor(const std::wstring& address) const;
    std::wstring Text(const Typed& typed) const;
    std::string Describe(const Typed& typed) const;

    void Do(const Action& action);
    void Press(const Action& action);
    void TypeByKeys(const Action& action);
    void ClickButton(HWND button, What what, const Action& action);
    void CloseWindow(bool byKeys);
    void PostTyping(const std::vector<Typed>& typed, DWORD until);
    // The keyboard's input, noted: a key can dismiss a box that shows meanwhile.
    void Keyed(WORD vk, wchar_t unicode, bool up);
    void Keyed(WORD vk, bool shift = false);
    void Service();

    void Ping();
    void Watch();
    void LookAtDialogs();
    void JudgeBox(const Seen& seen);
    void LookAtCalls(bool final);
    void FinalChecks();
    void Stop();

    const Plan plan_;
    Sandbox box_;
    std::wstring images_[3];
    std::vector<ConsoleAt> consoles_;
    std::unique_ptr<Launcher> app_;
    HWND window_ = nullptr, run_ = nullptr, open_ = nullptr, about_ = nullptr, address_ = nullptr, path_ = nullptr;
    long long t0_ = 0;

    mutable std::mutex mutex_;
    std::vector<std::pair<double, std::string>> log_;
    std::vector<std::string> failures_;
    std::vector<std::string> failedOnce_;
    std::vector<Seen> seen_;
    std::map<DWORD, Started> calls_;
    std::vector<Release> releases_;
    std::vector<Pending> pending_;
    size_t boxesPlanned_ = 0;
    std::atomic<double> closedAt_{-1};
    std::atomic<double> keyedAt_{-1e9};
    std::atomic<bool> ended_{false};
    double endedAt_ = -1;
    DWORD exitCode_ = STILL_ACTIVE;
    double maxPingMs_ = 0;
    bool terminated_ = false;  // by the player, past every limit

    std::atomic<bool> stop_{false};
    std::thread pinger_, watcher_;
    LARGE_INTEGER started_{};
};

void Session::Log(const std::string& line) { LogAt(t0_ ? Now() : 0, line); }

void Session::LogAt(double at, const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.emplace_back(at, line);
}

void Session::Fail(const std::string& what) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        failures_.push_back(Printf("%7.0f ", t0_ ? Now() : 0.0) + what);
    }
    Log("FAILED: " + what);
}

// Once a session for each kind of failure: a rule broken for a second is
// said once.
void Session::FailOnce(const std::string& key, const std::string& what) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::find(failedOnce_.begin(), failedOnce_.end(), key) != failedOnce_.end()) return;
        failedOnce_.push_back(key);
    }
    Fail(what);
}

const Session::ConsoleAt* Session::ConsoleFor(const std::wstring& address) const {
    for (const ConsoleAt& c : consoles_)
        if (c.address == address) return &c;
    return nullptr;
}

std::string Session::ConsoleName(const std::string& host) const {
    const ConsoleAt* c = ConsoleFor(std::wstring(host.begin(), host.end()));
    return host + (c ? std::string(" (") + Words(c->kind).name + ")" : " (no console of the session's)");
}

std::wstring Session::Text(const Typed& typed) const {
    if (typed.address) return typed.choice >= 0 ? consoles_[typed.choice].address : kNoAddresses[-typed.choice - 1];
    return images_[typed.choice];
}

std::string Session::Describe(const Typed& typed) const {
    if (typed.address)
        return typed.choice >= 0 ? "address " + ConsoleName(Utf8(consoles_[typed.choice].address))
                                 : "address '" + Utf8(kNoAddresses[-typed.choice - 1]) + "' (no address)";
    return "path " + std::string(typed.choice == 0 ? "game.bin" : typed.choice == 1 ? "other.img" : "missing.bin (not there)");
}

void Session::Keyed(WORD vk, wchar_t unicode, bool up) {
    keyedAt_ = Now();
    SendKeyInput(vk, unicode, up);
}

void Session::Keyed(WORD vk, bool shift) {
    keyedAt_ = Now();
    Key(vk, shift);
}

void Session::Play() {
    QueryPerformanceCounter(&started_);
    images_[0] = MakeImage(box_.Dir() + L"\\images\\game.bin");
    images_[1] = MakeImage(box_.Dir() + L"\\images\\other.img", "another game's disc image");
    images_[2] = box_.Dir() + L"\\images\\missing.bin";
    for (Kind kind : plan_.consoles) {
        ConsoleAt c{kind, NewAddress(kind), nullptr};
        if (kind == Kind::Serves || kind == Kind::Silent) {
            c.console = std::make_unique<TestConsole>(
                Utf8(c.address), kind == Kind::Serves ? TestConsole::Answer::Serves : TestConsole::Answer::NeverAnswers);
            if (!c.console->Listening()) Fail("the test console at " + Utf8(c.address) + " could not listen");
        }
        consoles_.push_back(std::move(c));
    }
    if (Failed()) return;
    try {
        app_ = std::make_unique<Launcher>(box_.Launcher());
    } catch (const std::exception& e) {
        Fail(std::string("the launcher did not come up: ") + e.what());
        return;
    }
    QueryPerformanceCounter(reinterpret_cast<LARGE_INTEGER*>(&t0_));
    window_ = app_->Window();
    run_ = app_->Button(design::kRun);
    open_ = app_->Button(design::kOpen);
    about_ = app_->Button(design::kAbout);
    address_ = app_->AddressEdit();
    path_ = app_->PathEdit();
    if (!run_ || !open_ || !about_ || !address_ || !path_) {
        Fail("the window's controls were not found");
        return;
    }
    // Never the address the window starts with: only the session's consoles.
    SendMessageW(address_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(consoles_[0].address.c_str()));
    SendMessageW(path_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(images_[0].c_str()));
    Log("the fields set: address " + ConsoleName(Utf8(consoles_[0].address)) + ", path game.bin");
    MoveMouse(window_);  // the driver's first input claims the input desktop (Input.cpp)
    pinger_ = std::thread([this] { Ping(); });
    watcher_ = std::thread([this] { Watch(); });

    for (const Action& action : plan_.actions) {
        while (Now() < action.at && !ended_) {
            Service();
            Sleep(10);
        }
        if (ended_) {
            Log(std::string("not done, the launcher has ended: ") + kActNames[int(action.what)]);
            continue;
        }
        Do(action);
    }
}

void Session::Do(const Action& action) {
    // What needs the window waits a while for a box or dialog over it to go,
    // as a player would.
    const bool needsWindow = action.what == Act::RunMouse || action.what == Act::RunSpace ||
                             action.what == Act::TypeAddress || action.what == Act::TypePath ||
                             action.what == Act::Open || action.what == Act::About;
    if (needsWindow && IsWindowVisible(window_) && !IsWindowEnabled(window_)) {
        const double from = Now();
        while (Now() < from + 1500 && IsWindowVisible(window_) && !IsWindowEnabled(window_) && !ended_) {
            Service();
            Sleep(10);
        }
        Log(std::string(kActNames[int(action.what)]) + Printf(": waited %.0f ms for the window", Now() - from));
    }
    switch (action.what) {
    case Act::RunMouse:
    case Act::RunSpace:
        return Press(action);
    case Act::RunPosted: {
        const std::wstring address = FieldText(address_).value_or(L"?");
        {
            std::lock_guard<std::mutex> lock(mutex_);
            releases_.push_back({Now(), address});
        }
        PostMessageW(run_, BM_CLICK, 0, 0);
        return Log("Run clicked by a message, the address " + Utf8(address));
    }
    case Act::TypeAddress:
    case Act::TypePath:
        return TypeByKeys(action);
    case Act::Open:
    case Act::OpenPosted:
        return ClickButton(open_, What::Open, action);
    case Act::About:
    case Act::AboutPosted:
        return ClickButton(about_, What::About, action);
    case Act::Drop: {
        if (!IsWindowVisible(window_)) return Log("drop skipped: the window is hidden");
        const bool begun = DropFile(*app_, images_[action.file]);
        return Log(std::string("drop ") + (action.file ? "other.img" : "game.bin") + (begun ? "" : ": could not begin"));
    }
    case Act::Close:
    case Act::CloseKeys:
        return CloseWindow(action.what == Act::CloseKeys);
    }
}

// Types into the fields while Run is held: posted to each field as its
// keys would come, since the keyboard's focus is on Run.
void Session::PostTyping(const std::vector<Typed>& typed, DWORD until) {
    for (const Typed& t : typed) {
        const HWND edit = t.address ? address_ : path_;
        const std::wstring text = Text(t);
        PostMessageW(edit, EM_SETSEL, 0, -1);
        if (text.empty()) PostMessageW(edit, WM_CHAR, VK_BACK, 1);
        for (wchar_t c : text) PostMessageW(edit, WM_CHAR, c, 1);
        if (!WaitUntil([&] { return FieldText(edit) == text; }, std::max<DWORD>(until, Paced(1000))))
            Log("  while held: the field never showed " + Describe(t) + ", it shows '" +
                Utf8(FieldText(edit).value_or(L"?")) + "'");
    }
}

void Session::Press(const Action& action) {
    const bool bySpace = action.what == Act::RunSpace;
    std::string how = bySpace ? "Run by Space" : "Run by the mouse";
    if (!IsWindowVisible(window_)) return Log(how + " skipped: the window is hidden");
    const bool enabled = IsWindowEnabled(window_);
    if (!enabled) return Log(how + " skipped: the window is disabled");
    if (bySpace) {
        if (!WaitUntil([&] { return AskFront(window_); }, Paced(1000))) return Log(how + " skipped: never in front");
        for (int i = 0; i < 6 && app_->Focus() != run_; ++i) {
            const HWND before = app_->Focus();
            Keyed(VK_TAB);
            WaitUntil([&] { return app_->Focus() != before; }, Paced(500));
        }
        if (app_->Focus() != run_) return Log(how + " skipped: Tab never reached Run");
    } else {
        const HWND under = WindowFromPoint(Middle(run_));
        if (under != run_)
            return Log(how + " skipped: Run is under " + Utf8(ClassOf(under)) + " '" + Utf8(Caption(under)) + "'");
        WaitUntil([&] { return AskFront(window_); }, Paced(1000));
        const POINT at = Middle(run_);
        SendMouseInput(0, at);
        WaitUntil([&] {
            POINT now;
            return GetCursorPos(&now) && std::abs(now.x - at.x) <= 1 && std::abs(now.y - at.y) <= 1;
        }, Paced(1000));
    }
    const double down = Now();
    if (bySpace) Keyed(VK_SPACE, 0, false);
    else SendMouseInput(MOUSEEVENTF_LEFTDOWN, Middle(run_));
    PostTyping(action.typed, action.hold);
    while (Now() < down + action.hold) Sleep(1);
    const std::wstring address = FieldText(address_).value_or(L"?");
    const double up = Now();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        releases_.push_back({up, address});
    }
    if (bySpace) Keyed(VK_SPACE, 0, true);
    else SendMouseInput(MOUSEEVENTF_LEFTUP, Middle(run_));
    // The release taken before anything else is done: typing posted for a
    // next press would come before a release still queued as input.
    WaitUntil([&] {
        DWORD_PTR state = BST_PUSHED;
        return SendMessageTimeoutW(run_, BM_GETSTATE, 0, 0, SMTO_NORMAL, Paced(1000), &state) && !(state & BST_PUSHED);
    }, Paced(1000));
    for (const Typed& t : action.typed) how += ", " + Describe(t) + " typed while held";
    LogAt(down, how + Printf(", held %.0f ms, let go with the address ", up - down) + Utf8(address));
}

void Session::TypeByKeys(const Action& action) {
    const Typed& t = action.typed.front();
    const std::string what = "type " + Describe(t);
    if (!IsWindowVisible(window_) || !IsWindowEnabled(window_))
        return Log(what + " skipped: the window is " + (IsWindowVisible(window_) ? "disabled" : "hidden"));
    if (!WaitUntil([&] { return AskFront(window_); }, Paced(1000))) return Log(what + " skipped: never in front");
    const HWND edit = t.address ? address_ : path_;
    if (app_->Focus() != edit) {
        if (WindowFromPoint(Middle(edit)) != edit) return Log(what + " skipped: the field is covered");
        Click(edit);
        if (!WaitUntil([&] { return app_->Focus() == edit; }, Paced(1000)))
            return Log(what + ": the field never took the focus");
    }
    const std::wstring text = Text(t);
    // Emptied first, and each state waited for: the keys are all taken
    // before the player goes on (a field already showing the text would
    // prove nothing, and typing posted next would overtake keys still queued).
    Keyed(VK_HOME);
    Keyed(VK_END, /*shift=*/true);
    Keyed(VK_DELETE);
    bool shown = WaitUntil([&] { return FieldText(edit) == L""; }, Paced(3000));
    for (wchar_t c : text) {
        Keyed(0, c, false);
        Keyed(0, c, true);
    }
    shown = shown && WaitUntil([&] { return FieldText(edit) == text; }, Paced(3000));
    Log(what + (shown ? "" : ": the field shows '" + Utf8(FieldText(edit).value_or(L"?")) + "'"));
}

void Session::ClickButton(HWND button, What what, const Action& action) {
    const bool posted = action.what == Act::OpenPosted || action.what == Act::AboutPosted;
    std::string how = std::string(what == What::Open ? "Open" : "About") + (posted ? " clicked by a message" : "");
    if (posted) {
        PostMessageW(button, BM_CLICK, 0, 0);
    } else {
        if (!IsWindowVisible(window_) || !IsWindowEnabled(window_))
            return Log(how + " skipped: the window is " + (IsWindowVisible(window_) ? "disabled" : "hidden"));
        if (!WaitUntil([&] { return AskFront(window_); }, Paced(1000))) return Log(how + " skipped: never in front");
        if (WindowFromPoint(Middle(button)) != button) return Log(how + " skipped: the button is covered");
        Click(button);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back({what, Now() + action.closeAfter, action.confirm});
    log_.emplace_back(Now(), how + Printf(", to be %s after %lu ms", what == What::About ? "dismissed" : action.confirm ? "confirmed with other.img" : "cancelled",
                                          action.closeAfter));
}

void Session::CloseWindow(bool byKeys) {
    closedAt_ = Now();
    if (byKeys && IsWindowVisible(window_) && IsWindowEnabled(window_) &&
        WaitUntil([&] { return AskFront(window_); }, Paced(1000))) {
        Keyed(VK_MENU, 0, false);
        Keyed(VK_F4, 0, false);
        Keyed(VK_F4, 0, true);
        Keyed(VK_MENU, 0, true);
        if (WaitUntil([&] { return !IsWindowVisible(window_) || ended_; }, Paced(2000))) return Log("closed by Alt+F4");
        Log("Alt+F4 did not close it: WM_CLOSE posted");
    } else if (byKeys) {
        Log("Alt+F4 not possible (the window disabled or hidden): WM_CLOSE posted");
    }
    PostMessageW(window_, WM_CLOSE, 0, 0);
    Log("closed (WM_CLOSE posted)");
}

// What the player does in passing: boxes dismissed as planned, the Open
// dialog and About closed when their time comes.
void Session::Service() {
    std::vector<std::pair<HWND, What>> dismiss;
    std::vector<Pending> due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const double now = Now();
        for (Seen& s : seen_) {
            if (s.what != What::Box || s.planned || s.gone >= 0) continue;
            s.planned = true;
            pending_.push_back(
                {What::Box, s.at + plan_.dismissAfter[boxesPlanned_++ % plan_.dismissAfter.size()], false, s.window});
        }
        // One the player did not open (or opened by a click that showed it
        // late) is closed a second after it shows.
        for (Seen& s : seen_) {
            if (s.what == What::Box || s.planned || s.gone >= 0) continue;
            s.planned = true;
            if (std::none_of(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.what == s.what; }))
                pending_.push_back({s.what, now + 1000, false});
        }
        for (auto p = pending_.begin(); p != pending_.end();) {
            if (p->due > now) {
                ++p;
                continue;
            }
            // That box, or the oldest visible window of its kind.
            auto it = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& s) {
                return s.what == p->what && s.gone < 0 && (!p->window || s.window == p->window);
            });
            if (it != seen_.end()) {
                it->dismissed = true;
                due.push_back(*p);
                dismiss.emplace_back(it->window, p->what);
                p = pending_.erase(p);
            } else if (p->what == What::Box || now > p->due + Paced(10000)) {
                if (p->what != What::Box)
                    log_.emplace_back(now, std::string(p->what == What::Open ? "the Open dialog" : "About") +
                                               " to close never showed");
                p = pending_.erase(p);
            } else {
                ++p;
            }
        }
    }
    for (size_t i = 0; i < dismiss.size(); ++i) {
        const auto [window, what] = dismiss[i];
        if (what == What::Open) {
            if (due[i].confirm) {
                if (HWND name = FileNameBox(window)) {
                    DWORD_PTR ignored;
                    SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(images_[1].c_str()), SMTO_NORMAL,
                                        Paced(2000), &ignored);
                }
                PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
                Log("the Open dialog: other.img chosen");
            } else {
                PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
                Log("the Open dialog cancelled");
            }
        } else {
            DismissWithin(window);
            Log(what == What::About ? "About dismissed" : "the box dismissed");
        }
    }
}

// The window answers within a second, whatever is up, until it is gone.
void Session::Ping() {
    while (!stop_ && IsWindow(window_)) {
        const double before = Now();
        DWORD_PTR ignored;
        const bool answered =
            SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, Paced(1000), &ignored) != 0;
        const DWORD error = GetLastError();
        const double took = Now() - before;
        if (!answered && !IsWindow(window_)) break;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            maxPingMs_ = std::max(maxPingMs_, took);
        }
        if (!answered)
            FailOnce("ping", Printf("the window did not answer a ping within %lu ms (error %lu)", Paced(1000), error));
        else if (answered && took > Paced(1000))
            FailOnce("ping", Printf("the window took %.0f ms to answer a ping", took));
        Sleep(100);
    }
}

void Session::Watch() {
    double lastCalls = -1000;
    bool shown = true;
    while (!stop_) {
        if (IsWindow(window_) && bool(IsWindowVisible(window_)) != shown) {
            shown = !shown;
            Log(shown ? "the window shows again" : "the window is hidden");
        }
        if (!ended_ && !app_->Running()) {
            GetExitCodeProcess(app_->Process(), &exitCode_);
            endedAt_ = Now();
            ended_ = true;
            Log(Printf("the launcher ended, exit code %lu", exitCode_));
            if (closedAt_ < 0) Fail(Printf("the launcher ended before it was closed (exit code %lu)", exitCode_));
        }
        LookAtDialogs();
        if (Now() - lastCalls >= 200) {
            LookAtCalls(false);
            lastCalls = Now();
        }
        Sleep(30);
    }
}

// The launcher's visible dialogs: its boxes, the Open dialog, About.
void Session::LookAtDialogs() {
    struct Found {
        DWORD pid;
        std::vector<HWND> windows;
    } found{app_->ProcessId(), {}};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto* f = reinterpret_cast<Found*>(lp);
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid == f->pid && IsWindowVisible(w) && ClassOf(w) == L"#32770") f->windows.push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    const double now = Now();
    std::vector<Seen> fresh;
    std::vector<std::string> wrong;
    const double keyed = keyedAt_;
    int boxes = 0, open = 0, about = 0;
    std::wstring up;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Seen& s : seen_)
            if (s.gone < 0 && std::find(found.windows.begin(), found.windows.end(), s.window) == found.windows.end()) {
                s.gone = now;
                // Up until the player dismisses it (a key of the player's
                // while it showed may have), even when the window is closed
                // meanwhile: a word taken away is a word untold.
                if (s.what == What::Box && !s.dismissed && keyed < s.at - 500)
                    wrong.push_back(std::string("a box went away undismissed") +
                                    (ended_ ? " with the launcher's end" : IsWindow(window_) ? "" : " with the window") +
                                    ": " + Utf8(s.text.substr(0, s.text.find(L'\n'))));
                log_.emplace_back(now, std::string(s.what == What::Box ? "the box" : s.what == What::Open ? "the Open dialog" : "About") +
                                           " is gone");
            }
        for (HWND w : found.windows) {
            auto it = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.window == w && s.gone < 0; });
            if (it == seen_.end()) {
                const std::wstring title = Caption(w);
                Seen s{w, What::Box, L"", now};
                if (title == kAboutTitle) s.what = What::About;
                else if (title == kOpenTitle || FileNameBox(w)) s.what = What::Open;
                else s.text = Caption(GetDlgItem(w, 0xFFFF));
                if (s.what == What::Box) {
                    // Owned by no window only once the window is hidden. (Wine 8
                    // makes no box topmost, so that is not read here.)
                    const HWND owner = GetWindow(w, GW_OWNER);
                    if (!owner && IsWindowVisible(window_))
                        wrong.push_back("a box owned by no window while the window shows: " + Utf8(s.text));
                    std::wstring firstLine = s.text.substr(0, s.text.find(L'\n'));
                    log_.emplace_back(now, std::string("a box") + (owner ? "" : " of its own") +
                                               (IsWindowVisible(window_) ? "" : ", the window hidden") + ": " + Utf8(firstLine));
                } else {
                    log_.emplace_back(now, s.what == What::Open ? "the Open dialog shows" : "About shows");
                }
                seen_.push_back(s);
                fresh.push_back(s);
            }
        }
        for (const Seen& s : seen_) {
            if (s.gone >= 0) continue;
            (s.what == What::Box ? boxes : s.what == What::Open ? open : about)++;
            up += std::wstring(up.empty() ? L"" : L"; ") +
                  (s.what == What::Box ? L"a box \"" + s.text.substr(0, s.text.find(L'\n')) + L"\""
                                       : s.what == What::Open ? L"the Open dialog" : L"About");
        }
    }
    for (const std::string& w : wrong) Fail(w);
    for (const Seen& s : fresh)
        if (s.what == What::Box) JudgeBox(s);
    if (boxes > 1) FailOnce("two boxes", "two boxes at once: " + Utf8(up));
    if (boxes && (open || about)) FailOnce("box over", "a box over the Open dialog or About: " + Utf8(up));
    if (open + about > 1) FailOnce("two dialogs", "two of the launcher's dialogs at once: " + Utf8(up));
}

// A box says what the console did: its key word, of the console it names.
void Session::JudgeBox(const Seen& seen) {
    const ConsoleAt* about = nullptr;
    for (const ConsoleAt& c : consoles_)
        if (Names(seen.text, c.address)) {
            if (about) return Fail("a box naming two consoles: " + Utf8(seen.text));
            about = &c;
        }
    if (!about) {
        if (std::none_of(std::begin(kRunWords), std::end(kRunWords),
                         [&](const wchar_t* w) { return seen.text.find(w) != std::wstring::npos; }))
            Fail("a box of no console's and none of Run's words: " + Utf8(seen.text));
        return;
    }
    const std::string name = ConsoleName(Utf8(about->address));
    if (about->kind == Kind::Serves) return Fail("a box about a console that serves, " + name + ": " + Utf8(seen.text));
    // One verdict: its own kind's, or not answered, which names no cause:
    // the launcher names one only where the system showed it (under Wine 8
    // a refusal leaves no sign while another ps2client holds the message
    // port).
    const KindWords* said = nullptr;
    for (const KindWords& k : kKinds) {
        if (!k.word || seen.text.find(k.word) == std::wstring::npos) continue;
        if (said) return Fail("a box about " + name + " with two verdicts: " + Utf8(seen.text));
        said = &k;
    }
    const KindWords& unanswered = Words(Kind::Silent);
    if (!said) return Fail("a box about " + name + " with no verdict: " + Utf8(seen.text));
    if (said != &Words(about->kind) && said != &unanswered)
        return Fail("a box about " + name + " says " + Utf8(said->word) + ": " + Utf8(seen.text));
    if (said == &unanswered) {
        // Not answered within 15 s is said of a ps2client started that long ago.
        std::lock_guard<std::mutex> lock(mutex_);
        const bool due = std::any_of(calls_.begin(), calls_.end(), [&](const auto& c) {
            return c.second.call.host == Utf8(about->address) && c.second.at + kDeadlineMs <= seen.at + Paced(1000);
        });
        if (!due) failures_.push_back(Printf("%7.0f ", seen.at) + "told not answered before any ps2client for " + name +
                                      " had waited 15 s: " + Utf8(seen.text));
    }
}

// The stand-in's records: each ps2client, and by its deadline and grace
// ended or serving its console.
void Session::LookAtCalls(bool final) {
    std::vector<Call> calls = box_.Calls();
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<Started> due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Call& call : calls) {
            if (calls_.count(call.pid) && calls_[call.pid].call.created == call.created) continue;
            const double at = MsBetween(t0_, call.qpc);
            calls_[call.pid] = {call, at};
            log_.emplace_back(at, Printf("ps2client %lu started for ", call.pid) + ConsoleName(call.host));
        }
        const double now = Now();
        for (auto& [pid, started] : calls_)
            if (!started.checked && (final || now >= started.at + kDeadlineMs + kGraceMs + Paced(2000))) {
                started.checked = true;
                due.push_back(started);
            }
    }
    for (const Started& s : due)
        if (ProcessAlive(s.call) && !Connected(s.call.pid, s.call.host))
            Fail(Printf("ps2client %lu for ", s.call.pid) + ConsoleName(s.call.host) +
                 Printf(", started at %.0f, still runs %.0f ms after its start and serves no console", s.at,
                        Now() - s.at));
}

void Session::Finish() {
    if (!app_ || !t0_) return;
    if (!watcher_.joinable()) {  // it never got as far as being played
        TerminateProcess(app_->Process(), 1);
        return Stop();
    }
    // Closed: the launcher ends once every ps2client has its outcome and
    // every word is told; the player dismisses what it shows meanwhile.
    bool closedAgain = false;
    for (;;) {
        Service();
        if (ended_) break;
        // Under Wine a close posted while a message box is up can be taken
        // by the box, which goes instead: the launcher never sees it. Its
        // window still shown once no dialog of its is up, the player closes
        // it again, as a player whose close did nothing would.
        if (!closedAgain && IsWindowVisible(window_) && IsWindowEnabled(window_) && Now() > closedAt_ + Paced(1000)) {
            closedAgain = true;
            Log("the window still shown, the close not taken: WM_CLOSE posted again");
            PostMessageW(window_, WM_CLOSE, 0, 0);
        }
        double limit = closedAt_ + Paced(5000);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& [pid, s] : calls_) limit = std::max(limit, s.at + kDeadlineMs + kGraceMs + Paced(3000));
            for (const Seen& s : seen_) limit = std::max(limit, (s.gone >= 0 ? s.gone : Now()) + Paced(3000));
        }
        // A window that will not close holds it no longer than this.
        limit = std::min(limit, closedAt_ + kDeadlineMs + kGraceMs + Paced(60000));
        if (Now() > limit) {
            std::string left;
            for (const auto& [pid, s] : calls_)
                if (ProcessAlive(s.call))
                    left += Printf(" ps2client %lu for ", pid) + ConsoleName(s.call.host) +
                            (Connected(pid, s.call.host) ? " serving;" : " not serving;");
            Fail(Printf("the launcher still runs %.0f ms after its close;", Now() - closedAt_) +
                 (left.empty() ? " no ps2client of its runs" : left));
            terminated_ = true;
            TerminateProcess(app_->Process(), 1);
            WaitUntil([&] { return bool(ended_); }, Paced(5000));
            break;
        }
        Sleep(20);
    }
    FinalChecks();
    Stop();
}

void Session::FinalChecks() {
    if (ended_ && exitCode_ != 0 && !terminated_) Fail(Printf("the launcher's exit code is %lu", exitCode_));
    // Its ps2clients as it left them: ended, bar the newest for each
    // console that serves, which serves on.
    LookAtCalls(false);
    std::vector<Started> calls;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [pid, s] : calls_) calls.push_back(s);
    }
    std::sort(calls.begin(), calls.end(), [](const Started& a, const Started& b) { return a.at < b.at; });
    std::map<std::string, const Started*> newest;
    for (const Started& s : calls) newest[s.call.host] = &s;
    for (const Started& s : calls) {
        const ConsoleAt* c = ConsoleFor(std::wstring(s.call.host.begin(), s.call.host.end()));
        const bool serves = c && c->kind == Kind::Serves && newest[s.call.host] == &s;
        if (serves) {
            if (!ProcessAlive(s.call) || !Connected(s.call.pid, s.call.host))
                Fail(Printf("ps2client %lu for ", s.call.pid) + ConsoleName(s.call.host) +
                     " does not serve its console at the end: " + (ProcessAlive(s.call) ? "not connected" : "ended"));
        } else if (!WaitUntil([&] { return !ProcessAlive(s.call); }, Paced(2000))) {
            Fail(Printf("ps2client %lu for ", s.call.pid) + ConsoleName(s.call.host) + Printf(", started at %.0f, ", s.at) +
                 (newest[s.call.host] == &s ? "left running once the launcher ended" : "left running after a newer one for its console"));
        }
    }
    // Each console not reached told of, after its newest ps2client started.
    for (const auto& [host, s] : newest) {
        const ConsoleAt* c = ConsoleFor(std::wstring(host.begin(), host.end()));
        if (!c || c->kind == Kind::Serves) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        const bool told = std::any_of(seen_.begin(), seen_.end(), [&](const Seen& b) {
            return b.what == What::Box && b.at >= s->at && Names(b.text, c->address);
        });
        if (!told)
            failures_.push_back(Printf("%7.0f ", Now()) + "never told of " + ConsoleName(host) +
                                Printf(" after its newest ps2client started at %.0f", s->at));
    }
    // Each ps2client started by a Run let go with its address in the field,
    // one Run each, in their order.
    std::vector<Release> releases;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        releases = releases_;
    }
    size_t next = 0;
    for (const Started& s : calls) {
        const std::wstring host(s.call.host.begin(), s.call.host.end());
        size_t r = next;
        while (r < releases.size() && releases[r].at < s.at && releases[r].address != host) ++r;
        if (r < releases.size() && releases[r].at < s.at) {
            next = r + 1;
        } else {
            Fail(Printf("ps2client %lu started at %.0f for ", s.call.pid, s.at) + ConsoleName(s.call.host) +
                 ": no Run let go with that address since the last start");
        }
    }
}

void Session::Stop() {
    stop_ = true;
    if (pinger_.joinable()) pinger_.join();
    if (watcher_.joinable()) watcher_.join();
    box_.EndStandins();
}

std::string Session::Summary() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string kinds;
    for (Kind k : plan_.consoles) kinds += std::string(kinds.empty() ? "" : ", ") + Words(k).name;
    int boxes = 0;
    for (const Seen& s : seen_) boxes += s.what == What::Box;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return Printf("seed %llu: %s; %zu actions, %zu ps2clients, %d boxes, slowest ping %.0f ms, %.1f s: %s", plan_.seed,
                  kinds.c_str(), plan_.actions.size(), calls_.size(), boxes, maxPingMs_,
                  MsBetween(started_.QuadPart, now.QuadPart) / 1000, failures_.empty() ? "ok" : "FAILED");
}

std::string Session::Report() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out = Printf("session of seed %llu %s; replay it with KORVANE_PLAYER_SEED=%llu\n", plan_.seed,
                             failures_.empty() ? "passed" : "failed", plan_.seed);
    for (const std::string& f : failures_) out += "  " + f + "\n";
    out += "  consoles:";
    for (const ConsoleAt& c : consoles_) out += " " + Utf8(c.address) + " " + Words(c.kind).name + ";";
    out += "\n  planned (ms from the window's showing):\n";
    for (const Action& a : plan_.actions) {
        out += Printf("  %7lu %s", a.at, kActNames[int(a.what)]);
        if (a.hold) out += Printf(", held %lu ms", a.hold);
        for (const Typed& t : a.typed) out += ", " + Describe(t);
        if (a.closeAfter) out += Printf(", closed after %lu ms%s", a.closeAfter, a.confirm ? " choosing other.img" : "");
        if (a.what == Act::Drop) out += a.file ? " other.img" : " game.bin";
        out += "\n";
    }
    out += "  done and seen:\n";
    std::vector<std::pair<double, std::string>> log = log_;
    std::stable_sort(log.begin(), log.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [at, line] : log) out += Printf("  %7.0f ", at) + line + "\n";
    return out;
}

// ---- The suite.

unsigned long long EnvNumber(const wchar_t* name, unsigned long long fallback) {
    const std::wstring value = EnvOr(name);
    return value.empty() ? fallback : std::wcstoull(value.c_str(), nullptr, 10);
}

// The sessions of this run: one to replay, N from the first, or a few
// short ones.
std::vector<unsigned long long> Seeds() {
    if (const unsigned long long seed = EnvNumber(L"KORVANE_PLAYER_SEED", 0)) return {seed};
    const unsigned long long first = EnvNumber(L"KORVANE_PLAYER_FIRST", 1);
    std::vector<unsigned long long> seeds;
    if (const unsigned long long sessions = EnvNumber(L"KORVANE_PLAYER_SESSIONS", 0)) {
        for (unsigned long long s = first; s < first + sessions; ++s) seeds.push_back(s);
        return seeds;
    }
    for (unsigned long long s = first; seeds.size() < 3; ++s)
        if (Short(MakePlan(s))) seeds.push_back(s);
    return seeds;
}

TEST(RandomPlayer, SessionsHoldToTheLaunchersPromises) {
    if (!InNetworkLane()) GTEST_SKIP() << "runs in the network lane only (tests/wine/network-lane.sh)";
    const bool verbose = EnvNumber(L"KORVANE_PLAYER_VERBOSE", 0) != 0;  // every session's actions, not only a failed one's
    SetEnvironmentVariableW(L"KORVANE_STANDIN_CONSOLE", L"1");
    const DWORD begun = GetTickCount();
    // One at a time: side by side, one session's ps2client would hold the
    // console's message port every other one's needs, and a failure then
    // would not replay on its own.
    const std::vector<unsigned long long> seeds = Seeds();
    // A failed one's report as soon as it is over: a long run cut short
    // still shows what it found.
    std::vector<std::string> failed;
    for (size_t i = 0; i < seeds.size(); ++i) {
        Session s(MakePlan(seeds[i]), int(i));
        s.Play();
        s.Finish();
        printf("%s\n", s.Summary().c_str());
        if (s.Failed() || verbose) printf("%s", s.Report().c_str());
        if (s.Failed()) failed.push_back(s.FirstFailure());
        fflush(stdout);
    }
    SetEnvironmentVariableW(L"KORVANE_STANDIN_CONSOLE", nullptr);
    printf("%zu sessions, %zu failed, %.0f s\n", seeds.size(), failed.size(), (GetTickCount() - begun) / 1000.0);
    for (const std::string& f : failed) ADD_FAILURE() << f << " (its report above)";
}

}  // namespace
