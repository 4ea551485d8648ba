// The launcher, end to end, under the system's ANSI code page 1252.
#include "CodePage.h"
#include "Driver.h"
#include "Screen.h"

#include <algorithm>

namespace {

using design::kAbout;
using design::kRun;

// Builds the six arguments a started ps2client should report, as they look after the command line
// has been split, so the path stands without quotes. Pass the address in the form the launcher
// sends, trimmed and in plain decimal, not as typed. An empty path still gives a sixth argument,
// the bare "-cdimage=host:".
std::vector<std::string> Argv(const std::string& address, const std::wstring& path) {
    return {"ps2client.exe", "-h", address, "execee", "host:/korvane.elf", Ansi(L"-cdimage=host:" + path)};
}

class LauncherTest : public UnderCodePage<1252> {};

// The launcher scales itself per monitor where the system's awareness
// call takes it (v2 on Wine 10, v1 on Wine 8).
TEST_F(LauncherTest, ScalesItselfPerMonitor) {
    // The sandbox is declared before the launcher in each test here, so C++ destroys the launcher
    // first: its process is closed, or ended, before the sandbox goes.
    Sandbox box(L"awareness");
    Launcher app(box.Launcher());
    // This call folds per-monitor v1 and v2 into the same awareness value, so either one passes.
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(app.Window())),
              DPI_AWARENESS_PER_MONITOR_AWARE);
}

TEST_F(LauncherTest, WindowAsTheUserSeesIt) {
    Sandbox box(L"layout");
    Launcher app(box.Launcher());
    HWND w = app.Window();
    EXPECT_EQ(TextOf(w), design::kTitle);
    RECT frame, client;
    GetWindowRect(w, &frame);
    GetClientRect(w, &client);
    EXPECT_EQ(frame.left, design::kCorner.x);
    EXPECT_EQ(frame.top, design::kCorner.y);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height; the
    // frame above is in screen coordinates.
    EXPECT_EQ(client.right, design::kClient.cx);
    EXPECT_EQ(client.bottom, design::kClient.cy);

    for (const design::Control& c :
         {design::kPathField, design::kAddressField, design::kRunButton, design::kOpenButton, design::kAboutButton}) {
        HWND child = app.Child(c);
        // Where no child lies under the point, the lookup returns the launcher's own window, and
        // null only outside it. A missing control therefore shows up in the class and text checks
        // that follow.
        ASSERT_TRUE(child) << Utf8(c.text);
        EXPECT_EQ(ClassOf(child), c.cls);
        EXPECT_EQ(TextOf(child), c.text);
        RECT r = PlaceOf(child);
        // A button whose caption needs more room grows to its left (Wine 10
        // measures About's a pixel wider); how far is the scale suite's check.
        RECT expected{c.bounds.left, c.bounds.top, c.bounds.left + c.bounds.right, c.bounds.top + c.bounds.bottom};
        // Only the left edge may give way, and only outwards. With a designed left of 100, a
        // button found at 99 passes, while one at 101 is still compared with 100 and fails. The
        // other three edges must match exactly.
        if (c.look == design::Look::Button) expected.left = std::min(expected.left, r.left);
        EXPECT_TRUE(EqualRect(&r, &expected)) << Utf8(c.text) << " at " << r.left << "," << r.top << " "
                                            << r.right << "," << r.bottom;
    }

    // The warning is red, and tall enough for every line of its text.
    HWND warning = app.Child(design::kWarningLabel);
    ASSERT_EQ(ClassOf(warning), L"Static");
    std::wstring text = TextOf(warning);
    EXPECT_EQ(text, design::kWarning);
    // Laid out in Arial at 19 px, the text needs some lines; the last of
    // them must be drawn, in red, inside the label.
    RECT lr;
    // Kept in screen coordinates like the frame, so that subtracting the frame's corner later
    // turns label positions into positions in the capture.
    GetWindowRect(warning, &lr);
    EXPECT_EQ(lr.right - lr.left, design::kWarningLabel.bounds.right);
    // A negative height asks for that character height, without the internal leading, so a line
    // (tmHeight) can be taller than the 19 px.
    HFONT arial = CreateFontW(-design::kWarningFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, DRAFT_QUALITY,
                              VARIABLE_PITCH, L"Arial");
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, arial);
    RECT need{0, 0, design::kWarningLabel.bounds.right, 0};
    // With the width fixed, DT_CALCRECT draws nothing and only sets the rectangle's bottom to the
    // height the wrapped text needs. DT_NOPREFIX keeps an ampersand counted as a character.
    DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    // The font has to leave the device context before it is deleted, and the context is shared
    // with the system, so it gets its old font back.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(arial);
    // The measured height is a whole number of line heights: 66 px at 22 px a line would be 3
    // lines.
    const int lines = need.bottom / tm.tmHeight;
    EXPECT_GE(lines, 3) << "the warning wraps";
    EXPECT_GE(lr.bottom - lr.top, need.bottom);

    Pixels shot = Capture(w);
    // Counts strongly red pixels across the label's width, from row top up to but not including
    // bottom, both in screen coordinates. A pixel holds red in bits 16 to 23, then green, then
    // blue: 0xFF0000 counts, while a blended edge such as 0xFF8080 does not.
    auto redIn = [&](int top, int bottom) {
        int red = 0;
        for (int y = top - frame.top; y < bottom - frame.top; ++y)
            for (int x = lr.left - frame.left; x < lr.right - frame.left; ++x) {
                uint32_t p = shot.At(x, y);
                if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60) ++red;
            }
        return red;
    };
    EXPECT_GT(redIn(lr.top, lr.bottom), 1000) << "the warning is drawn in red";
    // Lines are counted from the label's top: with 3 lines of 22 px the last one covers rows 44 to
    // 65. Text cut off at the bottom would pass the total above but leave this band without red.
    const int lastLine = lr.top + (lines - 1) * tm.tmHeight;
    EXPECT_GT(redIn(lastLine, lastLine + tm.tmHeight), 100) << "its last line is shown";
    std::wstring artifact = EnvOr(L"KORVANE_ARTIFACTS") + L"\\window.png";
    EXPECT_TRUE(SavePng(shot, artifact));
}

TEST_F(LauncherTest, KeyboardFollowsTabOrderAndEnterPressesOnlyButtons) {
    Sandbox box(L"keyboard");
    Launcher app(box.Launcher());
    HWND path = app.PathEdit(), address = app.AddressEdit();
    EXPECT_EQ(app.Focus(), path) << "focus starts in the path field";
    // The stops after the path field, which comes last to show that the order wraps round.
    const HWND order[] = {app.Button(kRun), app.Button(design::kOpen), address, app.Button(kAbout), path};
    // The launcher handles keys in its own process, some time after they are sent, so the focus is
    // polled rather than read once.
    auto focusReaches = [&](HWND control) { return WaitUntil([&] { return app.Focus() == control; }); };
    for (HWND next : order) {
        Key(VK_TAB);
        EXPECT_TRUE(focusReaches(next)) << Utf8(TextOf(next));
    }
    Key(VK_TAB, true);
    EXPECT_TRUE(focusReaches(app.Button(kAbout))) << "Shift+Tab goes back";

    // In either field, Enter must not press Run and Escape must not close the window.
    for (HWND field : {path, address}) {
        Click(field);
        EXPECT_TRUE(focusReaches(field));
        Key(VK_RETURN);
        Key(VK_ESCAPE);
    }
    // This wait comes before the next two checks on purpose: it gives a wrongly started Run or
    // close the time to show.
    EXPECT_FALSE(app.WaitMessageBox(Paced(500)));
    EXPECT_TRUE(app.Running());
    EXPECT_TRUE(box.Calls().empty());

    // On a focused button, Enter presses it, as in any dialog.
    Click(path);
    // Tab moves on from wherever the focus is, so the click has to take effect first; otherwise
    // Enter could press another button.
    ASSERT_TRUE(focusReaches(path));
    Key(VK_TAB);
    ASSERT_TRUE(focusReaches(app.Button(kRun)));
    Key(VK_RETURN);
    EXPECT_EQ(box.WaitForCalls(1).size(), 1u);
}

TEST_F(LauncherTest, OnlyTheAddressShowsItsHint) {
    Sandbox box(L"hint");
    Launcher app(box.Launcher());
    // The tip that shows up within the time a tip takes to appear, if any.
    auto visibleTip = [&]() -> std::wstring {
        std::wstring tip;
        WaitUntil(
            [&] {
                // A tip is a top-level window of its own, not a child of the launcher's, so all
                // top-level windows are walked and those of other processes skipped.
                for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
                    DWORD pid = 0;
                    GetWindowThreadProcessId(w, &pid);
                    if (pid == app.ProcessId() && ClassOf(w) == L"tooltips_class32" && IsWindowVisible(w))
                        tip = TextOf(w);
                }
                return !tip.empty();
            },
            Paced(2000));
        return tip;
    };
    // The path field goes first, while no tip from the address field can be on screen. Its empty
    // result takes the full wait.
    MoveMouse(app.PathEdit());
    EXPECT_EQ(visibleTip(), L"");
    MoveMouse(app.AddressEdit());
    EXPECT_EQ(visibleTip(), L"Введите IP-адрес приставки");
}

TEST_F(LauncherTest, RunStartsPs2clientWithTheExactLine) {
    Sandbox box(L"run");
    Launcher app(box.Launcher());
    const std::wstring path = MakeImage(L"C:\\Games\\image.bin");
    ASSERT_TRUE(Type(app.PathEdit(), path));
    Click(app.Button(kRun));
    auto calls = box.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    // The raw line shows the quoting, which argv no longer does: the last argument is quoted even
    // though this path has no blank. The address was not typed; it is what the field starts with.
    EXPECT_EQ(calls[0].commandLine,
              R"(ps2client.exe -h 192.168.0.10 execee host:/korvane.elf "-cdimage=host:C:\Games\image.bin")");
    EXPECT_EQ(calls[0].argv, Argv("192.168.0.10", path));
    EXPECT_EQ(calls[0].host, "192.168.0.10");
    EXPECT_EQ(calls[0].show, SW_SHOWNORMAL) << "its window shown normally";
    EXPECT_EQ(TextOf(app.PathEdit()), path) << "Run leaves the fields alone";
    EXPECT_FALSE(app.WaitMessageBox(Paced(300)));
}

// Any image, whatever its name holds or ends in, goes as one argument. (A
// path ending in \ or holding a quote names no file, and is refused.)
TEST_F(LauncherTest, AwkwardPathsArriveAsOneArgument) {
    Sandbox box(L"awkward");
    Launcher app(box.Launcher());
    // The blanks around the address must be gone by the time it reaches ps2client, as the expected
    // arguments below show.
    ASSERT_TRUE(Type(app.AddressEdit(), L"  10.0.0.7 "));
    const std::wstring paths[] = {L"", MakeImage(L"C:\\My Games\\x.bin"),
                                  MakeImage(L"C:\\Games\\a&b ^(1) %PATH% !x!.bin"),
                                  MakeImage(L"C:\\Games\\game.cue", "FILE \"game.bin\" BINARY\r\n")};
    for (size_t i = 0; i < std::size(paths); ++i) {
        ASSERT_TRUE(Type(app.PathEdit(), paths[i]));
        Click(app.Button(kRun));
        if (HWND message = app.WaitMessageBox(Paced(10))) FAIL() << "Run said: " << Said(message);
        auto calls = box.WaitForCalls(i + 1);
        ASSERT_EQ(calls.size(), i + 1);
    }
    // Each path is looked for among all the calls, so the check does not depend on the order they
    // are listed in.
    auto calls = box.Calls();
    for (const std::wstring& path : paths) {
        auto expected = Argv("10.0.0.7", path);
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const Call& c) { return c.argv == expected; }))
            << Utf8(path);
    }
}

// Each waits for the one before to have started: a Run to the same console
// ends the launcher's earlier ps2client if it still runs.
TEST_F(LauncherTest, TwoPressesStartTwoProcesses) {
    Sandbox box(L"twice");
    Launcher app(box.Launcher());
    Click(app.Button(kRun));
    ASSERT_EQ(box.WaitForCalls(1).size(), 1u);
    Click(app.Button(kRun));
    auto calls = box.WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].argv, calls[1].argv);
}

// ps2client reads a leading 0 as octal: the address goes as the player
// means it, and ps2client reaches that console.
TEST_F(LauncherTest, AddressGoesInPlainDecimal) {
    Sandbox box(L"decimal");
    Launcher app(box.Launcher());
    // Here 000 must become 0 and 010 must become 10. Read as octal, 010 would be 8 and lead to
    // 192.168.0.8.
    ASSERT_TRUE(Type(app.AddressEdit(), L" 192.168.000.010 "));
    Click(app.Button(kRun));
    auto calls = box.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argv, Argv("192.168.0.10", L""));
    EXPECT_EQ(calls[0].host, "192.168.0.10");
    EXPECT_EQ(TextOf(app.AddressEdit()), L" 192.168.000.010 ") << "the field is left as typed";
}

TEST_F(LauncherTest, RefusedAddressesStartNothing) {
    Sandbox box(L"address");
    Launcher app(box.Launcher());
    const std::wstring kForm =
        L".\n\nIP-адрес — это четыре числа от 0 до 255, разделённые точками, например 192.168.0.10.";
    const std::wstring kWrong = L"Неверный IP-адрес приставки: ";
    // Empty or blank input is asked for an address; anything else is quoted back between kWrong
    // and kForm. The first wrong one ends in the letter O, the second exceeds 255 by one.
    const struct {
        std::wstring typed;
        std::wstring message;
    } cases[] = {
        {L"", L"Введите IP-адрес приставки."},
        {L"   ", L"Введите IP-адрес приставки."},
        {L"192.168.0.1O", kWrong + L"«192.168.0.1O»" + kForm},   // ps2client would crash looking it up
        {L"192.168.0.256", kWrong + L"«192.168.0.256»" + kForm},
        {L"127.1", kWrong + L"«127.1»" + kForm},          // ps2client would take it for 127.0.0.1
        {L"ps2.local", kWrong + L"«ps2.local»" + kForm},
        {L"fe80::1", kWrong + L"«fe80::1»" + kForm},
        {L"192.168.0.10 -h 10.0.0.1", kWrong + L"«192.168.0.10 -h 10.0.0.1»" + kForm},
        {L"192.168.0.10\"", kWrong + L"«192.168.0.10\"»" + kForm},
        {L"приставка", kWrong + L"«приставка»" + kForm},
    };
    ASSERT_TRUE(Type(app.PathEdit(), L"C:\\x.bin"));
    for (const auto& c : cases) {
        ASSERT_TRUE(Type(app.AddressEdit(), c.typed));
        Click(app.Button(kRun));
        HWND message = app.WaitMessageBox();
        ASSERT_TRUE(message) << Utf8(c.typed);
        EXPECT_EQ(TextOf(message), design::kTitle);
        EXPECT_EQ(MessageText(message), c.message);
        // The box must be gone before the next round types and clicks, or the next wait could find
        // this one again.
        Dismiss(message);
        EXPECT_EQ(TextOf(app.AddressEdit()), c.typed) << "the field is left as typed";
    }
    // One check covers all the cases, after a pause in which a late start would still show up.
    Linger(500);
    EXPECT_TRUE(box.Calls().empty());
}

TEST_F(LauncherTest, AboutShowsTheProgramAndChangesNothing) {
    Sandbox box(L"about");
    Launcher app(box.Launcher());
    ASSERT_TRUE(Type(app.PathEdit(), L"D:\\x.img"));
    Click(app.Button(kAbout));
    HWND about = app.WaitMessageBox();
    ASSERT_TRUE(about);
    std::wstring text = MessageText(about);
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test.
    EXPECT_EQ(text.rfind(L"run-korvane, версия 0.0.0.0\n", 0), 0u) << "opens with its name and version: " << Utf8(text);
    EXPECT_NE(text.find(L"Программа для запуска эмулятора korvane"), std::wstring::npos);
    // The credit is read from the window's own label, so the two texts have to agree.
    EXPECT_NE(text.find(TextOf(app.Child(design::kCreditLabel))), std::wstring::npos) << "the credit line";
    Dismiss(about);
    // The path was typed beforehand, so a reset of the fields would show here; the address still
    // has its starting value.
    EXPECT_EQ(TextOf(app.PathEdit()), L"D:\\x.img");
    EXPECT_EQ(TextOf(app.AddressEdit()), L"192.168.0.10");
    EXPECT_TRUE(box.Calls().empty());
}

}  // namespace
