// Paths outside ASCII: what reaches ps2client depends on the system's ANSI
// code page, which Wine takes from the locale. Each suite runs under its own.
#include "CodePage.h"
#include "Driver.h"
#include "NoProgram.h"

namespace {

const std::wstring kUnreadable =
    L"В пути к образу диска есть символы, которые ps2client не сможет прочитать, "
    L"а короткого имени у этого файла нет:\n";

// A file under a Cyrillic folder in the sandbox, holding its own name.
std::wstring ImageIn(const Sandbox& box, const std::wstring& folder, const std::wstring& name) {
    const std::wstring path = box.Dir() + L"\\" + folder + L"\\" + name;
    return MakeImage(path, Utf8(path));
}

const std::wstring kNoFile = L"Файл образа диска не найден:\n";

void ExpectRefused(Launcher& app, const Sandbox& box, const std::wstring& path, const std::wstring& said) {
    ASSERT_TRUE(Type(app.PathEdit(), path));
    Click(app.Button(design::kRun));
    HWND message = app.WaitMessageBox();
    ASSERT_TRUE(message) << Utf8(path);
    EXPECT_EQ(MessageText(message).rfind(said, 0), 0u) << Utf8(MessageText(message));
    Dismiss(message);
    EXPECT_EQ(TextOf(app.PathEdit()), path);
    Linger(500);
    EXPECT_TRUE(box.Calls().empty());
}

class Cp1251 : public UnderCodePage<1251> {};

TEST_F(Cp1251, CyrillicPathArrivesIntact) {
    Sandbox box(L"cp1251");
    Launcher app(box.Launcher());
    const std::wstring path = MakeImage(L"C:\\Игры\\Ёжик в тумане.bin");
    ASSERT_TRUE(Type(app.PathEdit(), path));
    Click(app.Button(design::kRun));
    auto calls = box.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].acp, 1251u);
    EXPECT_EQ(calls[0].commandLine,
              "ps2client.exe -h 192.168.0.10 execee host:/korvane.elf \"-cdimage=host:" + Utf8(path) + "\"");
    ASSERT_EQ(calls[0].argv.size(), 6u);
    EXPECT_EQ(calls[0].argv[5], "-cdimage=host:C:\\\xC8\xE3\xF0\xFB\\\xA8\xE6\xE8\xEA \xE2 "
                                "\xF2\xF3\xEC\xE0\xED\xE5.bin");
}

// Letters outside the code page, on a share (which gives no short names
// here): refused; mistyped, no such file, which comes first.
TEST_F(Cp1251, CharactersOutsideTheCodePageAreRefused) {
    Sandbox box(L"cp1251-outside");
    const std::wstring share = MakeShare(L"korvane-cp1251", L"spiele");
    MakeImage(share + L"\\Überlauf.bin");
    Launcher app(box.Launcher());
    ExpectRefused(app, box, L"\\\\korvane-cp1251\\spiele\\Überlauf.bin",
                  kUnreadable + L"\\\\korvane-cp1251\\spiele\\Überlauf.bin\n\nТакие символы в этом пути: «Ü». ");
    ExpectRefused(app, box, L"C:\\Spiele\\Überlauf.bin", kNoFile + L"C:\\Spiele\\Überlauf.bin\n");
}

// The system's words in the system's language, naming ps2client.exe where
// they name what failed.
TEST_F(Cp1251, Ps2clientThatIsNoProgramIsReported) {
    Sandbox box(L"cp1251-notaprogram", /*withStandin=*/false);
    ExpectNoProgramNamed(box);
}

class Cp1252 : public UnderCodePage<1252> {};

TEST_F(Cp1252, CyrillicPathGoesByItsShortName) {
    Sandbox box(L"cp1252-short");
    const std::wstring image = ImageIn(box, L"Игры", L"образ диска.bin");
    Launcher app(box.Launcher());
    ASSERT_TRUE(Type(app.PathEdit(), image));
    Click(app.Button(design::kRun));
    auto calls = box.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].argv.size(), 6u);
    const std::string prefix = "-cdimage=host:";
    ASSERT_EQ(calls[0].argv[5].rfind(prefix, 0), 0u);
    std::string received = calls[0].argv[5].substr(prefix.size());
    for (unsigned char c : received) EXPECT_LT(c, 0x80) << received;
    // The name it got opens the file the user chose.
    EXPECT_EQ(Slurp(std::wstring(received.begin(), received.end())), Utf8(image));
}

// A mistyped Cyrillic path: no such file, not its letters.
TEST_F(Cp1252, MistypedCyrillicPathIsToldAsNoSuchFile) {
    Sandbox box(L"cp1252-missing");
    Launcher app(box.Launcher());
    ExpectRefused(app, box, L"C:\\Нет такой папки\\образ.bin", kNoFile + L"C:\\Нет такой папки\\образ.bin\n");
}

}  // namespace
