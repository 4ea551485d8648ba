// Run as the console sees it: ps2client serves host:/korvane.elf from its
// working folder and the image from its path, and the stand-in serves both
// as ps2client does. A test fails exactly when the console would get the
// wrong file, or none.
#include "Driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

namespace {

// The usual layout: the launcher in the sandbox, started from start\, the
// game in images\, and where the test asks, ps2client in tools\ on PATH.
enum class Elf { BesideLauncher, InStartFolder, BesidePs2clientOnPath, AmongImages, Nowhere };

struct Layout {
    const char* name;
    Elf elf;
    bool byOpen;  // the image chosen in the open dialog, or typed
    Elf loser = Elf::Nowhere;  // a second korvane.elf, in a folder looked in later
    // What the winner holds instead of a program: a web page saved under
    // its name, or nothing (a copy that failed).
    const char* broken = nullptr;
};

std::ostream& operator<<(std::ostream& out, const Layout& l) {
    return out << l.name << (l.byOpen ? "_Open" : "_Typed");
}

// The launcher inherits the PATH in force while it starts.
std::unique_ptr<Launcher> StartWithPath(const Sandbox& box, const std::wstring& cwd, const std::wstring& extra) {
    std::wstring saved = EnvOr(L"PATH");
    if (!extra.empty()) SetEnvironmentVariableW(L"PATH", (extra + L";" + saved).c_str());
    auto app = std::make_unique<Launcher>(box.Launcher(), cwd);
    SetEnvironmentVariableW(L"PATH", saved.c_str());
    return app;
}

const char kWebPage[] = "<!DOCTYPE html><title>404</title>";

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
    if (layout.broken) MakeFile(expectedFolder + L"\\korvane.elf", layout.broken);

    auto app = StartWithPath(box, start, onPath ? tools : L"");
    ASSERT_TRUE(Choose(*app, image, layout.byOpen));
    Click(app->Button(design::kRun));

    const std::wstring standin = onPath ? L"tools" : L"";
    // Refused: the message says why, and nothing starts.
    if (layout.elf == Elf::Nowhere || layout.broken) {
        HWND message = app->WaitMessageBox();
        ASSERT_TRUE(message);
        std::wstring text = MessageText(message);
        if (layout.broken) {
            EXPECT_EQ(text.rfind(L"Файл korvane.elf не является программой для приставки:\n" + expectedFolder +
                                     L"\\korvane.elf\n",
                                 0),
                      0u)
                << Utf8(text);
        } else {
            EXPECT_EQ(text.rfind(L"Не найден файл korvane.elf.", 0), 0u) << Utf8(text);
            for (const auto& dir : {start, box.Dir(), images})
                EXPECT_NE(text.find(L"\n" + dir), std::wstring::npos) << "names " << Utf8(dir) << " in " << Utf8(text);
        }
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
                      Layout{"Ps2clientBeforeImages", Elf::BesidePs2clientOnPath, false, Elf::AmongImages},
                      // The one to be served is no program, though a later one is;
                      // in whichever folder it is found, even with none before it.
                      Layout{"WebPageInStartFolder", Elf::InStartFolder, true, Elf::BesideLauncher, kWebPage},
                      Layout{"WebPageInStartFolder", Elf::InStartFolder, false, Elf::BesideLauncher, kWebPage},
                      Layout{"WebPageBesideLauncher", Elf::BesideLauncher, false, Elf::AmongImages, kWebPage},
                      Layout{"WebPageAmongImages", Elf::AmongImages, true, Elf::Nowhere, kWebPage},
                      // Shorter than any program's signature.
                      Layout{"EmptyInStartFolder", Elf::InStartFolder, false, Elf::BesideLauncher, ""},
                      Layout{"EmptyBesidePs2clientOnPath", Elf::BesidePs2clientOnPath, true, Elf::Nowhere, ""}),
    [](const ::testing::TestParamInfo<Layout>& info) {
        return std::string(info.param.name) + (info.param.byOpen ? "_Open" : "_Typed");
    });

}  // namespace
