// Paths as the player may give them, as the console sees them: relative to
// where the launcher was started, over ps2client's packet, on a share, and
// in the \\?\ and \\.\ forms. The stand-in serves the image as ps2client
// would, so a test fails exactly when the console would get the wrong file.
#include "CodePage.h"
#include "Driver.h"

#include <algorithm>

namespace {

class PathTest : public UnderCodePage<1252> {};

// Typed relative to where the launcher was started, after a file was
// chosen elsewhere, end to end. Wine's Open dialog leaves the current
// folder where it was, so the rule that it may have moved is guarded in
// process, where the test moves it itself (InProcessRunTest.cpp).
TEST_F(PathTest, RelativePathKeepsItsMeaning) {
    Sandbox box(L"relative");
    const std::wstring start = box.Dir() + L"\\start", images = box.Dir() + L"\\images",
                       other = box.Dir() + L"\\other";
    for (const auto& dir : {start, images, other}) MakeFolder(dir);
    MakeFile(images + L"\\game.bin", "relative image");
    const std::wstring decoy = MakeFile(other + L"\\decoy.bin", "decoy");

    Launcher app(box.Launcher(), start);
    ASSERT_TRUE(Choose(app, decoy, /*byOpen=*/true));
    ASSERT_TRUE(Type(app.PathEdit(), L"..\\images\\.\\game.bin"));
    Click(app.Button(design::kRun));
    auto calls = box.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].argv.size(), 6u);
    EXPECT_EQ(calls[0].argv[5], Ansi(L"-cdimage=host:" + images + L"\\game.bin"));
    EXPECT_EQ(calls[0].image.value_or("(not served)"), "relative image");
    EXPECT_EQ(calls[0].elf.value_or("(not served)"), Slurp(box.Dir() + L"\\korvane.elf"));
}

// A path over ps2client's packet never reaches it: it goes by its short
// name where that fits, or is refused, naming the limit.
TEST_F(PathTest, LongPathGoesByItsShortNameOrIsRefused) {
    Sandbox box(L"long");
    std::wstring deep = box.Dir();
    for (wchar_t c : {L'a', L'b', L'c'}) {
        deep += L"\\" + std::wstring(80, c) + L" folder";
        MakeFolder(deep);
    }
    const std::wstring image = MakeFile(deep + L"\\game with a long name.bin", "long image");
    ASSERT_GT(Ansi(image).size(), 223u);

    Launcher app(box.Launcher());
    ASSERT_TRUE(Type(app.PathEdit(), image));
    Click(app.Button(design::kRun));
    auto calls = box.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_LE(calls[0].packed, 256u);
    EXPECT_EQ(calls[0].image.value_or("(not served)"), "long image") << "by its short name";

    // One that names no file is told so, not that it is long.
    const std::wstring missing = deep + L"\\no such game.bin";
    ASSERT_TRUE(Type(app.PathEdit(), missing));
    Click(app.Button(design::kRun));
    HWND message = app.WaitMessageBox();
    ASSERT_TRUE(message);
    std::wstring text = MessageText(message);
    EXPECT_EQ(text.rfind(L"Файл образа диска не найден:\n" + missing + L"\n", 0), 0u) << Utf8(text);
    Dismiss(message);
    Linger(500);
    EXPECT_EQ(box.Calls().size(), 1u) << "the refused path started nothing";
}


// Every form of a path Windows reads reaches ps2client as one its rewrite
// (\ to /, one leading / dropped) turns into the same file: games on a
// share, and the \\?\ and \\.\ forms of drive paths and shares. (Wine
// starts no program in a share, so a start folder there is left to the
// unit tests.)
TEST_F(PathTest, ConsoleReadsImagesByEveryFullPathForm) {
    ASSERT_FALSE(EnvOr(L"WINEPREFIX").empty()) << "shares are made in Wine's prefix";
    Sandbox box(L"forms");
    const std::wstring server = L"korvane-nas", unc = L"\\\\" + server + L"\\games";
    const std::string shared = "the game on the share", local = "the game on a drive";
    const std::wstring share = MakeShare(server, L"games");
    MakeFile(share + L"\\game one.bin", shared);
    MakeFolder(box.Dir() + L"\\images");
    const std::wstring image = MakeFile(box.Dir() + L"\\images\\game.bin", local);
    const struct {
        std::wstring typed;
        std::string content;
        std::wstring sent;  // after host:
    } cases[] = {
        {unc + L"\\game one.bin", shared, L"\\" + unc + L"\\game one.bin"},
        {L"//" + server + L"/games/game one.bin", shared, L"\\//" + server + L"/games/game one.bin"},
        {L"\\\\?\\UNC\\" + server + L"\\games\\game one.bin", shared, L"\\" + unc + L"\\game one.bin"},
        {L"\\\\?\\" + image, local, image},
        {L"\\\\.\\" + image, local, image},
        {L" \"" + image + L"\" ", local, image},  // pasted from Explorer's "Copy as path", blanks and all
    };
    // One launcher for all: each Run goes by the path typed for it alone.
    Launcher app(box.Launcher());
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.typed));
        const size_t before = box.Calls().size();
        ASSERT_TRUE(Type(app.PathEdit(), c.typed));
        Click(app.Button(design::kRun));
        auto calls = box.WaitForCalls(before + 1);
        if (HWND message = app.WaitMessageBox(Paced(10))) FAIL() << "Run said: " << Said(message);
        ASSERT_EQ(calls.size(), before + 1);
        std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.qpc < b.qpc; });
        const Call* call = &calls.back();
        EXPECT_EQ(call->parent, app.ProcessId());
        EXPECT_EQ(call->commandLine,
                  "ps2client.exe -h 192.168.0.10 execee host:/korvane.elf \"-cdimage=host:" + Utf8(c.sent) + "\"");
        EXPECT_EQ(call->image.value_or("(not served)"), c.content);
        EXPECT_EQ(call->elf.value_or("(not served)"), Slurp(box.Dir() + L"\\korvane.elf"));
    }

    // The backslash a share's path gains counts against ps2client's packet:
    // a path that fits only without it goes by its short name, or, where the
    // share gives none (as Wine's do not), is refused.
    const std::wstring name = std::wstring(223 - unc.size() - 1 - 4, L'g') + L".bin";
    MakeFile(share + L"\\" + name, "the long-named game");
    ASSERT_EQ((unc + L"\\" + name).size(), 223u);
    const size_t before = box.Calls().size();
    ASSERT_TRUE(Type(app.PathEdit(), unc + L"\\" + name));
    Click(app.Button(design::kRun));
    if (HWND message = app.WaitMessageBox(Paced(2000))) {
        EXPECT_EQ(MessageText(message).rfind(L"Путь к образу диска слишком длинный", 0), 0u) << Said(message);
        Dismiss(message);
        Linger(500);
        EXPECT_EQ(box.Calls().size(), before) << "the refused path started nothing";
        return;
    }
    auto calls = box.WaitForCalls(before + 1);
    auto call = std::find_if(calls.begin(), calls.end(), [&](const Call& call) { return call.parent == app.ProcessId(); });
    ASSERT_NE(call, calls.end());
    EXPECT_LE(call->packed, 256u);
    EXPECT_EQ(call->image.value_or("(not served)"), "the long-named game");
}

}  // namespace
