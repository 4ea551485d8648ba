// Run as the console sees it: ps2client serves host:/korvane.elf from its
// working folder and the image from its path, and the stand-in serves both
// as ps2client does. A test fails exactly when the console would get the
// wrong file, or none.
#include "CodePage.h"
#include "Driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <ostream>
#include <stdexcept>

namespace {

const std::wstring kRun = L"Запустить";

// The usual layout: the launcher in the sandbox, started from start\, the
// game in images\, and where the test asks, ps2client in tools\ on PATH.
enum class Elf { BesideLauncher, InStartFolder, BesidePs2clientOnPath, AmongImages, Nowhere };

struct Layout {
    const char* name;
    Elf elf;
    bool byOpen;  // the image chosen in the open dialog, or typed
    Elf loser = Elf::Nowhere;  // a second korvane.elf, in a folder looked in later
};

std::ostream& operator<<(std::ostream& out, const Layout& l) {
    return out << l.name << (l.byOpen ? "_Open" : "_Typed");
}

std::wstring MakeFile(const std::wstring& path, const std::string& content) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) throw std::runtime_error("cannot write " + Utf8(path));
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
    return path;
}

void MakeFolder(const std::wstring& path) { CreateDirectoryW(path.c_str(), nullptr); }

// Puts path into the field, typed or through Open.
void Choose(Launcher& app, const std::wstring& path, bool byOpen) {
    if (byOpen) {
        HWND dialog = OpenDialog(app);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(Confirm(dialog, path));
        ASSERT_TRUE(WaitUntil([&] { return TextOf(app.PathEdit()) == path; })) << Utf8(TextOf(app.PathEdit()));
    } else {
        ASSERT_TRUE(Type(app.PathEdit(), path));
    }
}

// The launcher inherits the PATH in force while it starts.
std::unique_ptr<Launcher> StartWithPath(const Sandbox& box, const std::wstring& cwd, const std::wstring& extra) {
    std::wstring saved = EnvOr(L"PATH");
    if (!extra.empty()) SetEnvironmentVariableW(L"PATH", (extra + L";" + saved).c_str());
    auto app = std::make_unique<Launcher>(box.Launcher(), cwd);
    SetEnvironmentVariableW(L"PATH", saved.c_str());
    return app;
}

class WorkingFolder : public ::testing::TestWithParam<Layout> {};

TEST_P(WorkingFolder, ConsoleGetsTheEmulatorAndTheImage) {
    const Layout& layout = GetParam();
    const bool onPath = layout.elf == Elf::BesidePs2clientOnPath || layout.loser == Elf::BesidePs2clientOnPath;
    Sandbox box(L"folder", /*withStandin=*/!onPath);
    const std::wstring start = box.Dir() + L"\\start", images = box.Dir() + L"\\images",
                       tools = box.Dir() + L"\\tools";
    for (const auto& dir : {start, images, tools}) MakeFolder(dir);
    const std::string imageBytes = "the game's disc image";
    const std::wstring image = MakeFile(images + L"\\game one.bin", imageBytes);
    if (onPath) box.Plant(L"tools\\ps2client.exe");

    // korvane.elf where the layout has it, each naming its folder; the
    // winner's is the one the console is to get.
    if (layout.elf != Elf::BesideLauncher && layout.loser != Elf::BesideLauncher)
        DeleteFileW((box.Dir() + L"\\korvane.elf").c_str());
    auto put = [&](Elf where) -> std::pair<std::string, std::wstring> {
        switch (where) {
        case Elf::BesideLauncher: return {Slurp(box.Dir() + L"\\korvane.elf"), box.Dir()};
        case Elf::InStartFolder: return {box.PutEmulator(L"start"), start};
        case Elf::BesidePs2clientOnPath: return {box.PutEmulator(L"tools"), tools};
        case Elf::AmongImages: return {box.PutEmulator(L"images"), images};
        case Elf::Nowhere: break;
        }
        return {};
    };
    put(layout.loser);
    const auto [elf, expectedFolder] = put(layout.elf);

    auto app = StartWithPath(box, start, onPath ? tools : L"");
    Choose(*app, image, layout.byOpen);
    if (HasFatalFailure()) return;
    Click(app->Button(kRun));

    const std::wstring standin = onPath ? L"tools" : L"";
    if (layout.elf == Elf::Nowhere) {
        HWND message = app->WaitMessageBox();
        ASSERT_TRUE(message);
        std::wstring text = MessageText(message);
        EXPECT_EQ(text.rfind(L"Не найден файл korvane.elf.", 0), 0u) << Utf8(text);
        for (const auto& dir : {start, box.Dir(), images})
            EXPECT_NE(text.find(L"\n" + dir), std::wstring::npos) << "names " << Utf8(dir) << " in " << Utf8(text);
        Dismiss(message);
        Linger(500);
        EXPECT_TRUE(box.Calls(standin).empty()) << "nothing started";
        return;
    }
    auto calls = box.WaitForCalls(1, Paced(15000), standin);
    if (HWND message = app->WaitMessageBox(Paced(10))) FAIL() << "Run said: " << Said(message);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].cwd, Utf8(expectedFolder));
    EXPECT_EQ(calls[0].elf.value_or("(not served)"), elf);
    EXPECT_EQ(calls[0].image.value_or("(not served)"), imageBytes);
    EXPECT_EQ(calls[0].commandLine,
              "ps2client.exe -h 192.168.0.10 execee host:/korvane.elf \"-cdimage=host:" + Utf8(image) + "\"")
        << "the line is as it always was";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, WorkingFolder,
    ::testing::Values(Layout{"BesideLauncher", Elf::BesideLauncher, true},
                      Layout{"BesideLauncher", Elf::BesideLauncher, false},
                      Layout{"InStartFolder", Elf::InStartFolder, true},
                      Layout{"InStartFolder", Elf::InStartFolder, false},
                      Layout{"BesidePs2clientOnPath", Elf::BesidePs2clientOnPath, true},
                      Layout{"BesidePs2clientOnPath", Elf::BesidePs2clientOnPath, false},
                      Layout{"AmongImages", Elf::AmongImages, true},
                      Layout{"AmongImages", Elf::AmongImages, false},
                      Layout{"Nowhere", Elf::Nowhere, true}, Layout{"Nowhere", Elf::Nowhere, false},
                      // In two folders: the earlier in the order looked in wins.
                      Layout{"StartFolderBeforeOwn", Elf::InStartFolder, false, Elf::BesideLauncher},
                      Layout{"StartFolderBeforePs2client", Elf::InStartFolder, false, Elf::BesidePs2clientOnPath},
                      Layout{"StartFolderBeforeImages", Elf::InStartFolder, true, Elf::AmongImages},
                      Layout{"OwnBeforePs2client", Elf::BesideLauncher, false, Elf::BesidePs2clientOnPath},
                      Layout{"OwnBeforeImages", Elf::BesideLauncher, true, Elf::AmongImages},
                      Layout{"Ps2clientBeforeImages", Elf::BesidePs2clientOnPath, false, Elf::AmongImages}),
    [](const ::testing::TestParamInfo<Layout>& info) {
        return std::string(info.param.name) + (info.param.byOpen ? "_Open" : "_Typed");
    });

class PathTest : public UnderCodePage<1252> {};

// Typed relative to where the launcher was started, even after the open
// dialog has moved the current folder elsewhere.
TEST_F(PathTest, RelativePathKeepsItsMeaning) {
    Sandbox box(L"relative");
    const std::wstring start = box.Dir() + L"\\start", images = box.Dir() + L"\\images",
                       other = box.Dir() + L"\\other";
    for (const auto& dir : {start, images, other}) MakeFolder(dir);
    MakeFile(images + L"\\game.bin", "relative image");
    const std::wstring decoy = MakeFile(other + L"\\decoy.bin", "decoy");

    Launcher app(box.Launcher(), start);
    Choose(app, decoy, /*byOpen=*/true);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Type(app.PathEdit(), L"..\\images\\.\\game.bin"));
    Click(app.Button(kRun));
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
    Click(app.Button(kRun));
    auto calls = box.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_LE(calls[0].packed, 256u);
    EXPECT_EQ(calls[0].image.value_or("(not served)"), "long image") << "by its short name";

    const std::wstring missing = deep + L"\\no such game.bin";
    ASSERT_TRUE(Type(app.PathEdit(), missing));
    Click(app.Button(kRun));
    HWND message = app.WaitMessageBox();
    ASSERT_TRUE(message);
    std::wstring text = MessageText(message);
    EXPECT_EQ(text.rfind(L"Путь к образу диска слишком длинный", 0), 0u) << Utf8(text);
    EXPECT_NE(text.find(L"223"), std::wstring::npos) << "names the limit";
    Dismiss(message);
    Linger(500);
    EXPECT_EQ(box.Calls().size(), 1u) << "the refused path started nothing";
}


// A share as Wine serves one: \\server\share is the folder
// dosdevices\unc\server\share of the prefix.
std::wstring MakeShare(const std::wstring& server, const std::wstring& share) {
    std::wstring folder = L"Z:" + EnvOr(L"WINEPREFIX") + L"\\dosdevices\\unc";
    for (wchar_t& c : folder)
        if (c == L'/') c = L'\\';
    for (const std::wstring& part : {std::wstring(), L"\\" + server, L"\\" + server + L"\\" + share})
        MakeFolder(folder + part);
    return folder + L"\\" + server + L"\\" + share;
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.typed));
        const size_t before = box.Calls().size();
        Launcher app(box.Launcher());
        ASSERT_TRUE(Type(app.PathEdit(), c.typed));
        Click(app.Button(kRun));
        auto calls = box.WaitForCalls(before + 1);
        if (HWND message = app.WaitMessageBox(Paced(10))) FAIL() << "Run said: " << Said(message);
        ASSERT_EQ(calls.size(), before + 1);
        auto call = std::find_if(calls.begin(), calls.end(), [&](const Call& call) {
            return call.parent == app.ProcessId();
        });
        ASSERT_NE(call, calls.end());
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
    Launcher app(box.Launcher());
    const size_t before = box.Calls().size();
    ASSERT_TRUE(Type(app.PathEdit(), unc + L"\\" + name));
    Click(app.Button(kRun));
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
