// Libraries planted beside the launcher, as among downloads: none may load
// while the player uses every part of the window.
#include "CodePage.h"
#include "Driver.h"

namespace {

// The system libraries the launcher pulls in after it has started, for the
// open dialog (COM and the explorer browser for the current one), dropped
// files, About, and Run with the watch on what it started (the IP helper;
// found with WINEDEBUG=+loaddll).
const wchar_t* const kPlanted[] = {L"shcore.dll",   L"shlwapi.dll",       L"shell32.dll",  L"compstui.dll",
                                   L"winspool.drv", L"comdlg32.dll",      L"ole32.dll",    L"combase.dll",
                                   L"oleaut32.dll", L"rpcrt4.dll",        L"actxprxy.dll", L"explorerframe.dll",
                                   L"iphlpapi.dll", L"nsi.dll",           L"dnsapi.dll",   L"ws2_32.dll"};

// The names as Wine's load-order override wants them: prefer a file found
// beside the program, as Windows does for any library that is not known to it.
std::wstring PreferNative() {
    std::wstring names;
    for (const wchar_t* name : kPlanted) {
        std::wstring base = name;
        if (base.size() > 4 && base.compare(base.size() - 4, 4, L".dll") == 0) base.resize(base.size() - 4);
        names += (names.empty() ? L"" : L",") + base;
    }
    return names + L"=n,b";
}

// The planted libraries that have been loaded, by name.
std::string Loaded(const Sandbox& box) {
    std::string names;
    for (const wchar_t* name : kPlanted)
        if (GetFileAttributesW((box.Dir() + L"\\" + name + L".loaded").c_str()) != INVALID_FILE_ATTRIBUTES)
            names += Utf8(name) + " ";
    return names;
}

class PlantedLibraries : public UnderCodePage<1252> {};

TEST_F(PlantedLibraries, NoneLoadsThroughOpenDropAboutAndRun) {
    Sandbox box(L"planted-libraries");
    for (const wchar_t* name : kPlanted) box.Put(EnvOr(L"KORVANE_PLANTED"), name);
    const std::wstring image = box.Dir() + L"\\image.bin", dropped = box.Dir() + L"\\dropped.bin";
    for (const std::wstring& file : {image, dropped}) MakeImage(file);

    // The launcher inherits the override from this process.
    const std::wstring saved = EnvOr(L"WINEDLLOVERRIDES");
    SetEnvironmentVariableW(L"WINEDLLOVERRIDES", (saved + L";" + PreferNative()).c_str());
    Launcher app(box.Launcher());
    SetEnvironmentVariableW(L"WINEDLLOVERRIDES", saved.c_str());

    // Open, shown and cancelled; then confirmed.
    HWND dialog = OpenDialog(app);
    EXPECT_EQ(Loaded(box), "") << "by the open dialog";
    ASSERT_TRUE(dialog) << "the open dialog did not show";
    Press(dialog, IDCANCEL);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    dialog = OpenDialog(app);
    ASSERT_TRUE(dialog) << "the open dialog did not show again";
    ASSERT_TRUE(Confirm(dialog, image));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(app.PathEdit()) == image; })) << Utf8(TextOf(app.PathEdit()));

    // A drop.
    ASSERT_TRUE(DropFile(app, dropped));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(app.PathEdit()) == dropped; })) << Utf8(TextOf(app.PathEdit()));
    EXPECT_EQ(Loaded(box), "") << "by the drop";

    // About.
    Click(app.Button(design::kAbout));
    HWND about = app.WaitMessageBox();
    EXPECT_EQ(Loaded(box), "") << "by About";
    ASSERT_TRUE(about);
    Dismiss(about);

    // Run.
    Click(app.Button(design::kRun));
    auto calls = box.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_FALSE(calls[0].argv.empty());
    EXPECT_EQ(calls[0].argv.back(), "-cdimage=host:" + Utf8(dropped));
    EXPECT_TRUE(app.Running());
    Linger(1000);  // the watch looks at what Run started
    EXPECT_EQ(Loaded(box), "") << "by Run";
}

}  // namespace
