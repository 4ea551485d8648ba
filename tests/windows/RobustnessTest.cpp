// Hostile input, several launchers at once, and hours of use: nothing
// crashes, nothing wrong is started, nothing leaks.
#include "CodePage.h"
#include "Driver.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

namespace {

using design::kAbout;
using design::kRun;

void SetText(HWND edit, const std::wstring& text) {
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));  // as pasted
}

class Robustness : public UnderCodePage<1252> {};

TEST_F(Robustness, BadInputGivesTheExactArgvOrAMessage) {
    Sandbox box(L"badinput");
    const std::wstring image = MakeImage(L"C:\\x.bin"), dir = box.Dir();
    MakeFolder(L"C:\\Games");
    // Files that can never be an image: what a failed copy leaves, and the
    // archives a game comes in. One lies on a share.
    const std::string zipBytes("PK\x03\x04\x14\x00", 6);
    // One archive of each contract (the signatures themselves are the unit
    // tests'): a zip, one known by its bytes under an image's name, one on a
    // share.
    const std::wstring empty = MakeFile(dir + L"\\empty.bin", ""), zip = MakeFile(dir + L"\\game.zip", zipBytes),
                       rar = MakeFile(dir + L"\\game.bin", std::string("Rar!\x1A\x07\x01\x00", 8));
    MakeFile(MakeShare(L"korvane-nas", L"downloads") + L"\\game.zip", zipBytes);
    const std::wstring sharedZip = L"\\\\korvane-nas\\downloads\\game.zip";
    Launcher app(box.Launcher());
    // A run of digits too long for any number; and a field far longer than
    // any buffer, an address with a paste's junk after it (letters: the
    // system's edit control lays out a line of 40,000 digits for seconds,
    // and for a minute under emulation, with nothing of the launcher's
    // run the longer).
    const std::wstring longAddress(300, L'7'), hugeAddress = L"192.168.0.10" + std::wstring(40000, L'x');
    const std::wstring hugePath = L"C:\\" + std::wstring(40000, L'x') + L".bin";
    const std::wstring kNotAnAddress = L"Неверный IP-адрес приставки: «";
    const std::wstring kNoFile = L"Файл образа диска не найден:\n",
                       kEmpty = L"Файл образа диска пуст (0\u00A0байт):\n", kArchive = L"Указан архив, а не образ диска:\n";
    const struct {
        std::wstring address, path;
        std::wstring message;  // empty: started, with the exact argv
    } cases[] = {
        {L"192.168.0.10\t-h", L"C:\\x.bin", kNotAnAddress},
        {L"ps2\n", L"C:\\x.bin", kNotAnAddress},
        {longAddress, L"C:\\x.bin", kNotAnAddress},
        {hugeAddress, L"C:\\x.bin", kNotAnAddress},
        {L"0010.0.0.0002", L"C:\\x.bin", L""},
        {L"192.168.0.10", hugePath, kNoFile},  // no such file: that first
        {L"192.168.0.10", L"\\\\.\\COM1", L"Путь к образу диска указывает на устройство"},
        // What can never be an image, named in the message.
        {L"192.168.0.10", L"C:\\Games\\Crash Bandicoot.bim", kNoFile + L"C:\\Games\\Crash Bandicoot.bim\n"},
        {L"192.168.0.10", L"C:\\Games\\", kNoFile + L"C:\\Games\\\n"},
        {L"192.168.0.10", L"C:\\a\\\\\\", kNoFile},
        {L"192.168.0.10", L"C:\\a\"b.bin", kNoFile + L"C:\\a\"b.bin\n"},
        {L"192.168.0.10", L"\\\\korvane-nas\\no-such-share\\game.bin", kNoFile},
        {L"192.168.0.10", empty, kEmpty + empty + L"\n"},
        {L"192.168.0.10", zip, kArchive + zip + L"\n"},
        {L"192.168.0.10", rar, kArchive + rar + L"\n"},
        {L"192.168.0.10", sharedZip, kArchive + sharedZip + L"\n"},
    };
    size_t started = 0;
    for (size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE("row " + std::to_string(row + 1) + ": " + Utf8(c.address.substr(0, 40)) + " | " +
                     Utf8(c.path.substr(0, 80)));
        SetText(app.AddressEdit(), c.address);
        SetText(app.PathEdit(), c.path);
        Click(app.Button(kRun));
        HWND message = app.WaitMessageBox(Paced(c.message.empty() ? 1000 : 10000));
        if (c.message.empty()) {
            EXPECT_FALSE(message) << Utf8(MessageText(message));
            auto calls = box.WaitForCalls(++started);
            ASSERT_EQ(calls.size(), started);
        } else {
            ASSERT_TRUE(message);
            EXPECT_EQ(MessageText(message).rfind(c.message, 0), 0u) << Utf8(MessageText(message));
            Dismiss(message);
        }
        EXPECT_TRUE(app.Running());
        EXPECT_EQ(TextOf(app.AddressEdit()), c.address);
        EXPECT_EQ(TextOf(app.PathEdit()), c.path);
    }
    Linger(500);
    auto calls = box.Calls();
    ASSERT_EQ(calls.size(), started);
    ASSERT_EQ(started, 1u);
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{"ps2client.exe", "-h", "10.0.0.2", "execee",
                                                       "host:/korvane.elf", "-cdimage=host:" + Utf8(image)}));
    EXPECT_EQ(calls[0].host, "10.0.0.2");
}

TEST_F(Robustness, TwoLaunchersAreIndependent) {
    Sandbox box(L"two");
    MakeImage(L"C:\\a.bin");
    MakeImage(L"C:\\b.bin");
    auto a = std::make_unique<Launcher>(box.Launcher());
    Launcher b(box.Launcher());
    ASSERT_NE(a->Window(), b.Window());
    SetText(a->PathEdit(), L"C:\\a.bin");
    SetText(b.PathEdit(), L"C:\\b.bin");
    // Pressed by message: the two windows lie on top of each other, and the
    // X server may raise one later than Wine reports it in front.
    auto pressRun = [](const Launcher& app) {
        SendMessageTimeoutW(app.Button(kRun), BM_CLICK, 0, 0, SMTO_NORMAL, Paced(10000), nullptr);
    };
    pressRun(*a);
    box.WaitForCalls(1);
    pressRun(b);
    auto calls = box.WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    const DWORD pidA = a->ProcessId(), pidB = b.ProcessId();
    auto startedBy = [&](DWORD pid, const std::string& path) {
        return std::count_if(calls.begin(), calls.end(), [&](const Call& c) {
            return c.parent == pid && c.argv.size() == 6 && c.argv[5] == "-cdimage=host:C:\\" + path;
        });
    };
    EXPECT_EQ(startedBy(pidA, "a.bin"), 1);
    EXPECT_EQ(startedBy(pidB, "b.bin"), 1);

    ASSERT_TRUE(a->Close());
    a.reset();
    EXPECT_TRUE(b.Running());
    pressRun(b);
    calls = box.WaitForCalls(3);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(startedBy(pidB, "b.bin"), 2);
}

struct Usage {
    DWORD handles = 0, gdi = 0, user = 0;
    SIZE_T privateBytes = 0;
    bool committed = false;  // privateBytes is what the program committed, not its Unix process's
};

Usage UsageOf(const Launcher& app) {
    Usage u;
    u.handles = HandleCount(app.ProcessId());
    u.gdi = GetGuiResources(app.Process(), GR_GDIOBJECTS);
    u.user = GetGuiResources(app.Process(), GR_USEROBJECTS);
    Memory m = MemoryOf(app);
    u.privateBytes = m.privateBytes;
    u.committed = !m.workingSet;
    return u;
}

std::ostream& operator<<(std::ostream& out, const Usage& u) {
    out << "handles " << u.handles << ", " << (u.committed ? "committed private " : "private ")
        << u.privateBytes / 1024 << " KiB, ";
    if (u.gdi || u.user) return out << "GDI " << u.gdi << ", USER " << u.user;
    return out << "GDI and USER counts not available";
}

TEST_F(Robustness, NothingLeaksOverManyPresses) {
    Sandbox box(L"leaks");
    Launcher app(box.Launcher());
    HWND run = app.Button(kRun), about = app.Button(kAbout);
    auto press = [&](HWND button) { SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, Paced(10000), nullptr); };
    auto pressAndDismiss = [&](HWND button) {
        PostMessageW(button, BM_CLICK, 0, 0);
        HWND box = app.WaitMessageBox();
        ASSERT_TRUE(box);
        Dismiss(box);
    };
    auto cycle = [&](int runs, int abouts, int refusals) {
        size_t before = box.Calls().size();
        // One start at a time, each seen through before the next: a start
        // that failed is told apart from a slow one, and the launcher's
        // report of it shows at the press that caused it.
        for (int i = 1; i <= runs; ++i) {
            press(run);
            if (HWND message = app.WaitMessageBox(Paced(10))) FAIL() << "Run said: " << Said(message);
            ASSERT_EQ(box.WaitForCalls(before + i).size(), before + i);
        }
        for (int i = 0; i < abouts; ++i) pressAndDismiss(about);
        SetText(app.AddressEdit(), L"");
        for (int i = 0; i < refusals; ++i) pressAndDismiss(run);
        SetText(app.AddressEdit(), L"192.168.0.10");
        Linger(1000);  // the last stand-ins exit
    };
    cycle(1, 1, 1);
    Usage first = UsageOf(app);
    cycle(200, 50, 50);
    Usage last = UsageOf(app);
    std::cout << "after the first press: " << first << "\nafter 200 runs, 50 About, 50 refusals: " << last << "\n";
    ASSERT_GT(first.handles, 0u);
    ASSERT_GT(first.privateBytes, 0u);
    EXPECT_LE(last.handles, first.handles + 8);
    EXPECT_LE(last.privateBytes, first.privateBytes + 512 * 1024);
    if (first.gdi || first.user) {  // Wine does not count them
        EXPECT_LE(last.gdi, first.gdi + 8);
        EXPECT_LE(last.user, first.user + 8);
    }
    EXPECT_TRUE(app.Running());
}

}  // namespace
