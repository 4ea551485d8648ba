// Where ps2client is taken from: beside the launcher, the system folders,
// absolute folders on PATH, never the current folder that Open moves among
// the images; and what the player is told when none can be started.
#include "CodePage.h"
#include "Driver.h"
#include "NoProgram.h"

namespace {

using design::kRun;

class Ps2clientSearch : public UnderCodePage<1252> {};

TEST_F(Ps2clientSearch, MissingPs2clientIsReported) {
    Sandbox box(L"missing", /*withStandin=*/false);
    Launcher app(box.Launcher());
    Click(app.Button(kRun));
    HWND message = app.WaitMessageBox();
    ASSERT_TRUE(message);
    EXPECT_EQ(MessageText(message).rfind(L"Не найден файл ps2client.exe: его нет", 0), 0u) << Utf8(MessageText(message));
    EXPECT_NE(MessageText(message).find(L"PATH"), std::wstring::npos) << "says where it looked";
    Dismiss(message);
    EXPECT_TRUE(app.Running());
    Click(app.Button(kRun));
    message = app.WaitMessageBox();
    EXPECT_TRUE(message) << "and again on the next press";
}

TEST_F(Ps2clientSearch, Ps2clientIsNeverTakenFromTheCurrentFolder) {
    // The open dialog leaves the current folder among the images, where a
    // downloaded ps2client.exe may lie: it must not be the one started.
    Sandbox box(L"planted", /*withStandin=*/false);
    const std::wstring images = box.Dir() + L"\\images";
    CreateDirectoryW(images.c_str(), nullptr);
    box.Plant(L"images\\ps2client.exe");
    Launcher app(box.Launcher(), images);
    Click(app.Button(kRun));
    HWND message = app.WaitMessageBox();
    ASSERT_TRUE(message);
    EXPECT_EQ(MessageText(message).rfind(L"Не найден файл ps2client.exe: его нет", 0), 0u);
    Dismiss(message);
    Linger(500);
    EXPECT_EQ(GetFileAttributesW((images + L"\\calls").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the planted program ran";

    // The one beside the launcher is found, and works where korvane.elf is.
    box.Plant(L"ps2client.exe");
    Click(app.Button(kRun));
    auto calls = box.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].argv.size(), 6u);
    EXPECT_EQ(calls[0].argv[0], "ps2client.exe") << "the line still names it bare";
    EXPECT_EQ(calls[0].cwd, Utf8(box.Dir()));
    EXPECT_TRUE(calls[0].elf.has_value());
    EXPECT_EQ(GetFileAttributesW((images + L"\\calls").c_str()), INVALID_FILE_ATTRIBUTES);
}

// An empty or relative entry on PATH means the current folder, which Open
// moves among the images: a ps2client.exe there or below never runs. The
// one on an absolute entry does; without one, Run says it found none.
TEST_F(Ps2clientSearch, Ps2clientOnPathIsFoundOnlyByAbsoluteEntries) {
    Sandbox box(L"onpath", /*withStandin=*/false);
    const std::wstring tools = box.Dir() + L"\\tools", images = box.Dir() + L"\\images";
    for (const auto& dir : {tools, images, images + L"\\bin"}) CreateDirectoryW(dir.c_str(), nullptr);
    box.Plant(L"tools\\ps2client.exe");
    box.Plant(L"images\\ps2client.exe");
    box.Plant(L"images\\bin\\ps2client.exe");
    const std::wstring saved = EnvOr(L"PATH");
    for (const std::wstring relative : {L".", L"", L"bin", L".\\bin", L"..\\images"}) {
        for (bool withTools : {true, false}) {
            SCOPED_TRACE(Utf8(L"PATH=" + relative + (withTools ? L";tools" : L"")));
            // The launcher inherits this PATH, and starts among the images.
            SetEnvironmentVariableW(L"PATH", (relative + L";" + (withTools ? tools + L";" : L"") + saved).c_str());
            Launcher app(box.Launcher(), images);
            SetEnvironmentVariableW(L"PATH", saved.c_str());
            const size_t before = box.Calls(L"tools").size();
            Click(app.Button(kRun));
            if (withTools) {
                EXPECT_EQ(box.WaitForCalls(before + 1, Paced(15000), L"tools").size(), before + 1) << "not started from PATH";
                EXPECT_FALSE(app.WaitMessageBox(Paced(300)));
            } else {
                HWND message = app.WaitMessageBox();
                ASSERT_TRUE(message);
                EXPECT_EQ(MessageText(message).rfind(L"Не найден файл ps2client.exe: его нет", 0), 0u);
                Dismiss(message);
            }
            Linger(300);
            EXPECT_TRUE(box.Calls(L"images").empty()) << "the one in the current folder ran";
            EXPECT_TRUE(box.Calls(L"images\\bin").empty()) << "the one below the current folder ran";
        }
    }
}

TEST_F(Ps2clientSearch, Ps2clientThatIsNoProgramIsReported) {
    Sandbox box(L"notaprogram", /*withStandin=*/false);
    ExpectNoProgramNamed(box);
}

}  // namespace
