// After Run: the stand-in meets a test console on a loopback address as
// ps2client does (connects once to 0x4711, never exits), and the launcher
// tells the player when the console was not reached and ends the
// ps2clients it started that can serve no more, and only those.
#include "Driver.h"
#include "PcNetworks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace {

constexpr DWORD kDeadlineMs = 15000;  // the launcher's, counted from ps2client's start

// A loopback address of this build's own (KORVANE_LOOPBACK: the first
// three numbers), host being the last number.
std::wstring At(int host) { return EnvOr(L"KORVANE_LOOPBACK", L"127.0.99") + L"." + std::to_wstring(host); }

// This PC's first network beyond loopback, as the launcher names it (the
// addresses it holds: от 192.168.1.0 до 192.168.1.255); empty where it has
// none.
std::wstring FirstNetwork() {
    for (const auto& [address, mask] : PcNetworks()) {
        const auto* a = reinterpret_cast<const unsigned char*>(&address);
        const auto* m = reinterpret_cast<const unsigned char*>(&mask);
        if (a[0] == 127 || mask == 0) continue;
        std::wstring first, last;
        for (int i = 0; i < 4; ++i) {
            first += (i ? L"." : L"") + std::to_wstring(a[i] & m[i]);
            last += (i ? L"." : L"") + std::to_wstring((a[i] & m[i]) | (~m[i] & 0xFF));
        }
        return L"от " + first + L" до " + last;
    }
    return L"";
}

bool Alive(DWORD pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return false;
    const bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
}

bool EndsWithin(DWORD pid, DWORD ms) {
    return WaitUntil([&] { return !Alive(pid); }, ms);
}

// The rows toward address's 0x4711, as the launcher reads them; nullopt
// where the table cannot be read.
std::optional<std::vector<MIB_TCPROW_OWNER_PID>> TcpRowsToward(const std::wstring& address) {
    const DWORD remote = inet_addr(Utf8(address).c_str());
    // Sized as the table is now, with room for rows that come meanwhile.
    DWORD size = 0;
    GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_ALL, 0);
    std::vector<char> buffer(size + 4096);
    size = DWORD(buffer.size());
    if (GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_ALL, 0) != NO_ERROR)
        return std::nullopt;
    std::vector<MIB_TCPROW_OWNER_PID> rows;
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        if (table->table[i].dwRemoteAddr == remote && table->table[i].dwRemotePort == htons(0x4711))
            rows.push_back(table->table[i]);
    return rows;
}

// Those rows' states and owners, for a failure to show what the watch saw.
std::string RowsToward(const std::wstring& address) {
    const auto rows = TcpRowsToward(address);
    if (!rows) return "the table unreadable";
    std::string said;
    for (const MIB_TCPROW_OWNER_PID& r : *rows)
        said += " state " + std::to_string(r.dwState) + " pid " + std::to_string(r.dwOwningPid) + ";";
    return said.empty() ? "no row" : said;
}

// Whether the system names pid as the owner of its connection to address:
// Wine 8 names nobody until the process first reads from it, which a
// loaded machine can put off, and till then the launcher cannot know the
// connection for its ps2client's.
bool Connected(DWORD pid, const std::wstring& address) {
    const auto rows = TcpRowsToward(address);
    return rows && std::any_of(rows->begin(), rows->end(), [&](const MIB_TCPROW_OWNER_PID& r) {
               return r.dwOwningPid == pid && r.dwState == MIB_TCP_STATE_ESTAB;
           });
}

class Watch : public ::testing::Test {
protected:
    // The launcher, with every ps2client it starts meeting its console.
    std::unique_ptr<Launcher> Start() {
        SetEnvironmentVariableW(L"KORVANE_STANDIN_CONSOLE", L"1");
        auto app = std::make_unique<Launcher>(box_.Launcher());
        SetEnvironmentVariableW(L"KORVANE_STANDIN_CONSOLE", nullptr);
        return app;
    }

    // Runs to address; the new ps2client's record. A click while the last
    // Run is under way does nothing (its ps2client may have recorded its
    // start before the launcher took the start's answer), so one that
    // starts nothing is given again; a loaded machine can take seconds to
    // start a program. over: when the click that started it was over, by
    // which the launcher has begun the deadline.
    Call Run(const Launcher& app, const std::wstring& address, DWORD* over = nullptr) {
        const size_t before = box_.Calls().size();
        SendMessageW(app.AddressEdit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(address.c_str()));
        SendMessageW(app.PathEdit(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(image_.c_str()));
        std::vector<Call> calls;
        for (int tries = 0; tries < 3 && calls.size() <= before; ++tries) {
            const bool clicked =
                SendMessageTimeoutW(app.Button(design::kRun), BM_CLICK, 0, 0, SMTO_NORMAL, Paced(60000), nullptr);
            EXPECT_TRUE(clicked) << "Run's click did not end";
            if (over) *over = GetTickCount();
            calls = box_.WaitForCalls(before + 1, tries < 2 ? Paced(2000) : Paced(15000));
        }
        EXPECT_EQ(calls.size(), before + 1) << "Run started no ps2client";
        if (calls.size() != before + 1) return {};
        std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.qpc < b.qpc; });
        return calls.back();
    }

    // A ps2client the launcher did not start, meeting the console at address.
    DWORD StartStranger(const std::wstring& address) {
        std::wstring line = L"ps2client.exe -h " + address + L" execee host:/korvane.elf -cdimage=host:x.bin";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        SetEnvironmentVariableW(L"KORVANE_STANDIN_CONSOLE", L"1");
        const BOOL started = CreateProcessW((box_.Dir() + L"\\ps2client.exe").c_str(), line.data(), nullptr, nullptr,
                                            FALSE, 0, nullptr, box_.Dir().c_str(), &startup, &process);
        SetEnvironmentVariableW(L"KORVANE_STANDIN_CONSOLE", nullptr);
        if (!started) return 0;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return process.dwProcessId;
    }

    // A console at At(2), the launcher, and the ps2client it started
    // connected to that console.
    void StartServing() {
        console_ = std::make_unique<TestConsole>(Utf8(At(2)), TestConsole::Answer::Serves);
        ASSERT_TRUE(console_->Listening());
        app_ = Start();
        served_ = Run(*app_, At(2), &servedBy_);
        ASSERT_TRUE(WaitUntil([&] { return console_->Accepted() == 1; }, Paced(10000)));
        ASSERT_TRUE(WaitUntil([&] { return Connected(served_.pid, At(2)); }, Paced(10000)))
            << "the system never named the served ps2client's connection: " << RowsToward(At(2));
    }

    // The stand-ins never exit: whatever is left is the test's to end.
    void TearDown() override { box_.EndStandins(); }

    Sandbox box_{L"watch"};
    const std::wstring image_ = MakeImage(box_.Dir() + L"\\images\\game.bin");
    std::unique_ptr<TestConsole> console_;
    std::unique_ptr<Launcher> app_;
    DWORD servedBy_ = 0;  // when its Run's click was over
    Call served_;
};

BOOL CALLBACK CountOwnedDialog(HWND w, LPARAM param) {
    auto* count = reinterpret_cast<std::pair<HWND, int>*>(param);
    if (GetWindow(w, GW_OWNER) == count->first && IsWindowVisible(w) && ClassOf(w) == L"#32770") ++count->second;
    return TRUE;
}

int OwnedDialogs(const Launcher& app) {
    std::pair<HWND, int> count{app.Window(), 0};
    EnumWindows(CountOwnedDialog, reinterpret_cast<LPARAM>(&count));
    return count.second;
}

// Runs to four consoles at once, so that their deadlines run side by side:
// the one that serves keeps its ps2client past the deadline with nothing
// said, and loses it quietly when it closes the session; each one not
// reached is told by the deadline, one box at a time, naming its address,
// and its ps2client is ended.
TEST_F(Watch, EachConsoleIsJudgedOnItsOwnAndToldOneAtATime) {
    TestConsole unanswering(Utf8(At(4)), TestConsole::Answer::NeverAnswers);
    ASSERT_TRUE(unanswering.Listening());
    // Off the PC's networks, or the PC on none at all.
    const std::wstring kOffNetwork = L"не входит ни в одну сеть этого компьютера",
                       kNoNetwork = L"Этот компьютер не подключён ни к одной сети.";
    auto unanswered = [](const std::wstring& address) {
        return L"Приставка по адресу " + address + L" не ответила за 15\u00A0секунд. Программа закрыла ps2client.";
    };
    // Refused where the system shows it (Wine 10 keeps a closed row); under
    // Wine 8 a refusal leaves no row, and the served ps2client holds the
    // message port, so no sign of it shows: not answered at the deadline,
    // no cause named.
    auto refused = [&](const std::wstring& address) {
        return std::vector<std::wstring>{L"Устройство по адресу " + address + L" отклонило соединение. Программа закрыла ps2client.",
                                         unanswered(address)};
    };
    struct Case {
        std::wstring address;
        std::vector<std::wstring> said;  // what may be said, first words
        bool onNetwork = true;
        DWORD ran = 0, over = 0;  // when its Run was pressed, when the click was over
        Call call;
        bool told = false;
    } cases[] = {
        {At(4), {unanswered(At(4))}},
        {At(3), refused(At(3))},  // nothing listens
        // In no network of any PC, and refused at once: a test machine's
        // gateway may answer for any address it routes.
        {L"224.0.0.1", refused(L"224.0.0.1"), false},
    };
    ASSERT_NO_FATAL_FAILURE(StartServing());
    for (Case& c : cases) {
        c.ran = GetTickCount();
        c.call = Run(*app_, c.address, &c.over);
    }

    for (size_t told = 0; told < std::size(cases); ++told) {
        // Once the first is told, every deadline has passed: the next shows
        // as soon as this one is dismissed.
        HWND box = app_->WaitMessageBox(told ? Paced(5000) : kDeadlineMs + Paced(5000));
        if (!box) {
            std::string untold;
            for (const Case& c : cases)
                if (!c.told)
                    untold += "\n  " + Utf8(c.address) + ": pressed " + std::to_string(GetTickCount() - c.ran) +
                              " ms ago, the click over in " + std::to_string(c.over - c.ran) + " ms, its ps2client " +
                              (Alive(c.call.pid) ? "running" : "gone") + ", " + RowsToward(c.address);
            FAIL() << "nothing said after " << told << " of " << std::size(cases) << untold;
        }
        const std::wstring text = MessageText(box);
        Case* c = std::find_if(std::begin(cases), std::end(cases), [&](const Case& k) {
            return !k.told && text.find(k.address) != std::wstring::npos;
        });
        ASSERT_NE(c, std::end(cases)) << "said of no console left to tell: " << Said(box);
        c->told = true;
        SCOPED_TRACE(Utf8(c->address));
        const DWORD after = GetTickCount() - c->ran;
        const auto said = std::find_if(c->said.begin(), c->said.end(),
                                       [&](const std::wstring& words) { return text.rfind(words, 0) == 0; });
        EXPECT_NE(said, c->said.end()) << Utf8(text);
        if (text.rfind(unanswered(c->address), 0) == 0) EXPECT_GE(after, kDeadlineMs) << "told before the deadline";
        const bool offSaid = text.find(kOffNetwork) != std::wstring::npos || text.find(kNoNetwork) != std::wstring::npos;
        EXPECT_EQ(offSaid, !c->onNetwork) << Utf8(text);
        if (!c->onNetwork && !FirstNetwork().empty())
            EXPECT_NE(text.find(L" адреса " + FirstNetwork()), std::wstring::npos) << "names this PC's networks";
        EXPECT_TRUE(EndsWithin(c->call.pid, Paced(2000))) << "the ps2client that can never serve still runs";
        if (told == 0) {
            // Every other deadline passes while this box is up, the timer
            // ticking: still one box.
            const int untilLastDeadline = int(cases[std::size(cases) - 1].over + kDeadlineMs - GetTickCount());
            if (untilLastDeadline > 0) Sleep(DWORD(untilLastDeadline));
            Linger(1000);
            EXPECT_EQ(OwnedDialogs(*app_), 1);
        }
        Dismiss(box);
    }

    // Nothing more to say: not of the one served, past its deadline either.
    const DWORD waited = GetTickCount() - servedBy_;
    if (HWND box = app_->WaitMessageBox(kDeadlineMs + Paced(2000) - std::min(waited, kDeadlineMs)))
        FAIL() << "said again: " << Said(box);
    EXPECT_TRUE(Alive(served_.pid)) << "a ps2client that reached its console was ended";
    console_->EndSessions(/*reset=*/false);
    EXPECT_TRUE(EndsWithin(served_.pid, Paced(5000))) << "left waiting on a closed session";
    if (HWND box = app_->WaitMessageBox(Paced(1000))) FAIL() << "the end of a session said: " << Said(box);
    EXPECT_TRUE(app_->Running());
}

// A visible box of the process's own, owned by no window: what the
// launcher shows once its window is closed.
HWND BoxOnItsOwn(DWORD pid, DWORD timeoutMs) {
    struct Search {
        DWORD pid;
        HWND found = nullptr;
    } search{pid};
    WaitUntil(
        [&] {
            EnumWindows(
                [](HWND w, LPARAM lp) -> BOOL {
                    auto* s = reinterpret_cast<Search*>(lp);
                    DWORD owner = 0;
                    GetWindowThreadProcessId(w, &owner);
                    if (owner != s->pid || !IsWindowVisible(w) || ClassOf(w) != L"#32770" || GetWindow(w, GW_OWNER))
                        return TRUE;
                    s->found = w;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        timeoutMs);
    return search.found;
}

// Three launchers run to a console that does not answer, side by side:
// right after Run, one shows the Open dialog and one About over its
// window past the deadline, and one is closed. Each ps2client is ended at
// its deadline; nothing is said over another window of the launcher's,
// nor is the window enabled under it, and the word comes once that window
// closes. The closed one says it in a box of its own and ends once that is
// dismissed.
TEST_F(Watch, TheWordWaitsForTheLaunchersOtherWindowsAndOutlivesItsClose) {
    TestConsole silent(Utf8(At(6)), TestConsole::Answer::NeverAnswers);
    ASSERT_TRUE(silent.Listening());
    const std::wstring said = L"Приставка по адресу " + At(6) + L" не ответила за 15\u00A0секунд";
    auto opening = Start(), about = Start(), closing = Start();

    const Call openingCall = Run(*opening, At(6));
    PostMessageW(opening->Button(design::kOpen), BM_CLICK, 0, 0);
    const Call aboutCall = Run(*about, At(6));
    PostMessageW(about->Button(design::kAbout), BM_CLICK, 0, 0);
    // Its deadline counts from its own Run: the others' took their time.
    const DWORD ran = GetTickCount();
    DWORD over = 0;
    const Call closingCall = Run(*closing, At(6), &over);
    const HWND closed = closing->Window();
    PostMessageW(closed, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(closed); })) << "the window stayed after its close";
    EXPECT_TRUE(closing->Running()) << "ended with its ps2client still waiting";

    const HWND dialog = opening->WaitMessageBox(Paced(10000));
    ASSERT_TRUE(dialog && FileNameBox(dialog)) << "no Open dialog";
    const HWND aboutBox = about->WaitMessageBox(Paced(10000));
    ASSERT_TRUE(aboutBox && MessageText(aboutBox).find(L"версия") != std::wstring::npos) << "no About box";

    // Closed: told on its own by the deadline.
    const DWORD limit = kDeadlineMs + Paced(5000), waited = GetTickCount() - over;
    const HWND alone = BoxOnItsOwn(closing->ProcessId(), waited < limit ? limit - waited : 0);
    ASSERT_TRUE(alone) << "the closed launcher said nothing " << GetTickCount() - ran << " ms after its Run; it "
                       << (closing->Running() ? "still runs" : "has ended") << ", its ps2client "
                       << (Alive(closingCall.pid) ? "still runs" : "has ended");
    EXPECT_GE(GetTickCount() - ran, kDeadlineMs) << "told before the deadline";
    EXPECT_EQ(MessageText(alone).rfind(said, 0), 0u) << Utf8(MessageText(alone));
    for (const Call& call : {openingCall, aboutCall, closingCall})
        EXPECT_TRUE(EndsWithin(call.pid, Paced(3000))) << "a ps2client not reached still runs past its deadline";

    // The others are still only their dialogs, over disabled windows, past
    // the deadline.
    Linger(1000);
    for (const Launcher* app : {opening.get(), about.get()}) {
        EXPECT_EQ(OwnedDialogs(*app), 1) << "a box over another window of the launcher's";
        EXPECT_FALSE(IsWindowEnabled(app->Window())) << "the window was enabled under its dialog";
    }

    // Each other window closed: the word soon after (a look is a quarter
    // second; the wait allows for a loaded machine).
    struct After {
        Launcher& app;
        HWND window;
        bool cancel;
    } afters[] = {{*opening, dialog, true}, {*about, aboutBox, false}};
    for (const After& after : afters) {
        if (after.cancel) Press(after.window, IDCANCEL);
        else Dismiss(after.window);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(after.window); }));
        const HWND box = after.app.WaitMessageBox(Paced(3000));
        ASSERT_TRUE(box) << "nothing said once the other window closed";
        EXPECT_EQ(MessageText(box).rfind(said, 0), 0u) << Said(box);
        Dismiss(box);
        EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(after.app.Window()) != FALSE; }));
        if (HWND again = after.app.WaitMessageBox(Paced(1000))) ADD_FAILURE() << "said again: " << Said(again);
    }

    Dismiss(alone);
    EXPECT_EQ(WaitForSingleObject(closing->Process(), Paced(3000)), WAIT_OBJECT_0)
        << "the closed launcher stayed once it had nothing left to wait for";
}

TEST_F(Watch, SessionResetByTheConsoleEndsItsPs2clientQuietly) {
    ASSERT_NO_FATAL_FAILURE(StartServing());
    Linger(1000);
    ASSERT_TRUE(Alive(served_.pid));
    console_->EndSessions(/*reset=*/true);
    EXPECT_TRUE(EndsWithin(served_.pid, Paced(5000))) << "left waiting on a reset session";
    if (HWND box = app_->WaitMessageBox(Paced(1000))) FAIL() << "the end of a session said: " << Said(box);
}

// The next Run to the same console ends the launcher's earlier ps2client
// for it; its ps2client for another console, and a ps2client it did not
// start, are left alone.
TEST_F(Watch, NextRunEndsOnlyTheEarlierOneForThatConsole) {
    TestConsole first(Utf8(At(2)), TestConsole::Answer::Serves), second(Utf8(At(5)), TestConsole::Answer::Serves);
    ASSERT_TRUE(first.Listening() && second.Listening());
    const DWORD stranger = StartStranger(At(2));
    ASSERT_TRUE(stranger);
    ASSERT_TRUE(WaitUntil([&] { return first.Accepted() == 1; }, Paced(10000)));

    auto app = Start();
    const Call earlier = Run(*app, At(2));
    ASSERT_TRUE(WaitUntil([&] { return first.Accepted() == 2; }, Paced(10000)));
    const Call other = Run(*app, At(5));
    ASSERT_TRUE(WaitUntil([&] { return second.Accepted() == 1; }, Paced(10000)));
    const Call newer = Run(*app, At(2));
    ASSERT_TRUE(WaitUntil([&] { return first.Accepted() == 3; }, Paced(10000)));

    EXPECT_FALSE(Alive(earlier.pid)) << "the earlier ps2client for the console still runs";
    EXPECT_TRUE(Alive(newer.pid));
    EXPECT_TRUE(Alive(other.pid)) << "the ps2client for another console was ended";
    EXPECT_TRUE(Alive(stranger)) << "a ps2client the launcher did not start was ended";
    if (HWND box = app->WaitMessageBox(Paced(1000))) FAIL() << "Run said: " << Said(box);
}

// Closing the launcher leaves its ps2client serving the game, and with
// nothing left waiting the launcher ends at once.
TEST_F(Watch, ClosingTheLauncherLeavesItsPs2clientServing) {
    ASSERT_NO_FATAL_FAILURE(StartServing());
    ASSERT_TRUE(app_->Close(Paced(2000))) << "the launcher stayed after its close";
    Linger(1000);
    EXPECT_TRUE(Alive(served_.pid));
}

// The harness's own promise: a recorded stand-in is ended only while the
// process holding its id is the one recorded, never a later one given the
// same id.
TEST_F(Watch, TheHarnessEndsOnlyTheStandinsItRecorded) {
    const DWORD stranger = StartStranger(At(9));  // nothing listens there: it waits forever
    ASSERT_TRUE(stranger);
    ASSERT_EQ(box_.WaitForCalls(1).size(), 1u);
    WIN32_FIND_DATAW found;
    const std::wstring calls = box_.Dir() + L"\\calls\\";
    HANDLE find = FindFirstFileW((calls + std::to_wstring(stranger) + L"-*.txt").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    const std::wstring record = calls + found.cFileName;
    const std::string text = Slurp(record);
    const size_t at = text.find("created=");
    ASSERT_NE(at, std::string::npos);
    std::string other = text;
    other.insert(at + 8, "1");  // another creation time: another process by that id
    MakeFile(record, other);
    box_.EndStandins();
    Linger(500);
    EXPECT_TRUE(Alive(stranger)) << "ended a process the record does not describe";
    MakeFile(record, text);
    box_.EndStandins();
    EXPECT_TRUE(EndsWithin(stranger, Paced(2000)));
}

// In a network of the test's own (tests/wine/network-lane.sh): loopback,
// where nothing else holds the console's message port, and 10.77.0.0/24,
// where the system resolves addresses and nobody answers. What the system
// knows at once is told at once, by its cause.
class Network : public Watch {
protected:
    // Milliseconds from the ps2client's start to the launcher's word.
    static DWORD SinceStart(const Call& call) {
        LARGE_INTEGER now, frequency;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        return DWORD((now.QuadPart - call.qpc) * 1000 / frequency.QuadPart);
    }
};

// Wine 8 leaves no row for a refused connect: the launcher tells it once
// the ps2client has been bound a while with none, since a connect can be
// held back that long after the bind (below).
TEST_F(Network, RefusedIsToldWithinTwoSeconds) {
    auto app = Start();
    const Call call = Run(*app, L"127.0.0.3");  // nothing listens
    const HWND box = app->WaitMessageBox(Paced(5000));
    ASSERT_TRUE(box) << "nothing said";
    const DWORD after = SinceStart(call);
    printf("refused: told %lu ms after ps2client's start\n", after);
    EXPECT_LT(after, Paced(2000)) << "told " << after << " ms after ps2client's start";
    EXPECT_EQ(MessageText(box).rfind(L"Устройство по адресу 127.0.0.3 отклонило соединение. Программа закрыла ps2client.", 0), 0u)
        << Said(box);
    EXPECT_TRUE(EndsWithin(call.pid, Paced(2000)));
}

TEST_F(Network, NobodyAtAnAddressOfThePcsNetworkIsToldAsSuch) {
    auto app = Start();
    const Call call = Run(*app, L"10.77.0.77");
    // The system gives up resolving it after about three seconds.
    const HWND box = app->WaitMessageBox(3000 + Paced(2000));
    ASSERT_TRUE(box) << "nothing said";
    const DWORD after = SinceStart(call);
    printf("nobody at the address: told %lu ms after ps2client's start\n", after);
    EXPECT_LT(after, 3000 + Paced(1000)) << "told " << after << " ms after ps2client's start";
    const std::wstring text = MessageText(box);
    EXPECT_EQ(text.rfind(L"По адресу 10.77.0.77 в сети этого компьютера никто не отвечает", 0), 0u) << Said(box);
    EXPECT_EQ(text.find(L"отклонило"), std::wstring::npos) << Said(box);
    EXPECT_EQ(text.find(L"не входит ни в одну сеть"), std::wstring::npos) << "the address is on the PC's network";
    EXPECT_TRUE(EndsWithin(call.pid, Paced(2000)));
}

// A connect held back a second after the bind, as a loaded PC or security
// software inspecting it holds it: the console is reached and serves, and
// nothing is said.
TEST_F(Network, AConnectHeldBackASecondIsNotTakenForARefusal) {
    TestConsole console("127.0.0.4", TestConsole::Answer::Serves);
    ASSERT_TRUE(console.Listening());
    SetEnvironmentVariableW(L"KORVANE_STANDIN_STALL_MS", L"1000");
    auto app = Start();
    SetEnvironmentVariableW(L"KORVANE_STANDIN_STALL_MS", nullptr);
    const Call call = Run(*app, L"127.0.0.4");
    ASSERT_TRUE(WaitUntil([&] { return console.Accepted() == 1; }, Paced(10000))) << "never connected";
    // A refusal taken from the quiet spell would be told by now.
    if (HWND box = app->WaitMessageBox(Paced(1000))) FAIL() << "Run said: " << Said(box);
    EXPECT_TRUE(Alive(call.pid)) << "a ps2client that reached its console was ended";
}

// Run again to the same console: the older is gone before the newer
// starts, so the newer holds the console's message port.
TEST_F(Network, RunAgainLeavesTheMessagePortToTheNewer) {
    TestConsole console("127.0.0.2", TestConsole::Answer::Serves);
    ASSERT_TRUE(console.Listening());
    auto app = Start();
    const Call older = Run(*app, L"127.0.0.2");
    ASSERT_TRUE(WaitUntil([&] { return console.Accepted() == 1; }, Paced(10000)));
    const Call newer = Run(*app, L"127.0.0.2");
    ASSERT_TRUE(WaitUntil([&] { return console.Accepted() == 2; }, Paced(10000)));
    EXPECT_FALSE(Alive(older.pid));
    ASSERT_TRUE(Alive(newer.pid));
    // Only ps2clients bind the port in this network, and only the newer runs.
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in port{};
    port.sin_family = AF_INET;
    port.sin_port = htons(0x4712);
    EXPECT_NE(bind(probe, reinterpret_cast<sockaddr*>(&port), sizeof port), 0) << "nobody holds the message port";
    closesocket(probe);
    if (HWND box = app->WaitMessageBox(Paced(1000))) FAIL() << "Run said: " << Said(box);
}

}  // namespace
