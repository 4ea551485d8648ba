#include "Asking.h"
#include "LaunchLine.h"
#include "Ps2clientRules.h"
#include "WinArgv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <span>
#include <thread>
#include <utility>

using launch::AddressProblem;
using testing_support::Ps2clientOpens;
using testing_support::SplitWindowsCommandLine;

namespace {

std::vector<std::string> IntendedArgv(const std::string& address, const std::string& path) {
    return {"ps2client.exe", "-h", address, "execee", "host:/korvane.elf", "-cdimage=host:" + path};
}

struct LineCase {
    const char* what;
    const char* path;
    const char* line;
};

const LineCase kLines[] = {
    {"ordinary path, left as typed", R"(C:\Games\image.bin)",
     R"(ps2client.exe -h 192.168.0.10 execee host:/korvane.elf "-cdimage=host:C:\Games\image.bin")"},
    {"empty path", "", R"(ps2client.exe -h 192.168.0.10 execee host:/korvane.elf "-cdimage=host:")"},
    {"spaces stay inside the quotes", R"(C:\My Games\x.bin)",
     R"(ps2client.exe -h 192.168.0.10 execee host:/korvane.elf "-cdimage=host:C:\My Games\x.bin")"},
    {"trailing backslash is doubled", R"(C:\Games\)",
     R"(ps2client.exe -h 192.168.0.10 execee host:/korvane.elf "-cdimage=host:C:\Games\\")"},
    {"several trailing backslashes", R"(C:\\\)",
     R"(ps2client.exe -h 192.168.0.10 execee host:/korvane.elf "-cdimage=host:C:\\\\\\")"},
    {"a quote is escaped", R"(C:\a"b.bin)",
     R"(ps2client.exe -h 192.168.0.10 execee host:/korvane.elf "-cdimage=host:C:\a\"b.bin")"},
    {"backslashes before a quote", R"(C:\a\"b)",
     R"(ps2client.exe -h 192.168.0.10 execee host:/korvane.elf "-cdimage=host:C:\a\\\"b")"},
    {"Cyrillic bytes pass unchanged", "C:\\Игры\\образ.bin",
     "ps2client.exe -h 192.168.0.10 execee host:/korvane.elf \"-cdimage=host:C:\\Игры\\образ.bin\""},
    {"UNC path keeps its leading backslashes", R"(\\server\share\x.img)",
     R"(ps2client.exe -h 192.168.0.10 execee host:/korvane.elf "-cdimage=host:\\server\share\x.img")"},
};

TEST(BuildCommandLine, ExactLines) {
    for (const auto& c : kLines) {
        SCOPED_TRACE(c.what);
        std::string line = launch::BuildCommandLine("192.168.0.10", c.path);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(SplitWindowsCommandLine(line), IntendedArgv("192.168.0.10", c.path));
    }
}

// Every path, however hostile, must come back as the one intended argument.
TEST(BuildCommandLine, GeneratedPathsSplitBackExactly) {
    const std::string alphabet[] = {"\\", "\\", "\\", "\"", " ", "\t", "\n", "a", "Z", ":", "/",
                                    "-", "=", "я", "é", "\xF0\x9F\x8E\xAE", "''", "%"};
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 20000; ++round) {
        std::string path;
        for (int i = length(rng); i > 0; --i) path += alphabet[pick(rng)];
        std::string line = launch::BuildCommandLine("10.0.0.2", path);
        ASSERT_EQ(SplitWindowsCommandLine(line), IntendedArgv("10.0.0.2", path)) << line;
    }
}

TEST(CheckAddress, Cases) {
    struct Case {
        const char* typed;
        const char* text;  // as sent
        AddressProblem problem;
    };
    const Case cases[] = {
        {"192.168.0.10", "192.168.0.10", AddressProblem::None},
        {"  192.168.0.10\t\r\n", "192.168.0.10", AddressProblem::None},
        {"0.0.0.0", "0.0.0.0", AddressProblem::None},
        {"255.255.255.255", "255.255.255.255", AddressProblem::None},
        // Each octet where its digit count changes, in every place.
        {"0.9.10.99", "0.9.10.99", AddressProblem::None},
        {"99.10.9.0", "99.10.9.0", AddressProblem::None},
        {"100.199.200.255", "100.199.200.255", AddressProblem::None},
        {"255.200.199.100", "255.200.199.100", AddressProblem::None},
        {"10.0.0.100", "10.0.0.100", AddressProblem::None},
        {"192.168.1.100", "192.168.1.100", AddressProblem::None},
        {"000.009.010.099", "0.9.10.99", AddressProblem::None},
        {"0100.0199.0200.0255", "100.199.200.255", AddressProblem::None},
        {"256.0.0.1", "", AddressProblem::NotDottedDecimal},
        {"0.256.0.1", "", AddressProblem::NotDottedDecimal},
        {"0.0.1000.1", "", AddressProblem::NotDottedDecimal},
        {"00256.0.0.1", "", AddressProblem::NotDottedDecimal},
        // ps2client would read 010 as octal: eight.
        {"192.168.000.010", "192.168.0.10", AddressProblem::None},
        {"00000000192.168.0.010", "192.168.0.10", AddressProblem::None},
        {"", "", AddressProblem::Empty},
        {" \t ", "", AddressProblem::Empty},
        // Host names make ps2client crash when they do not resolve.
        {"ps2.local", "", AddressProblem::NotDottedDecimal},
        {"192.168.0.1O", "", AddressProblem::NotDottedDecimal},
        {"192.168.0.256", "", AddressProblem::NotDottedDecimal},
        {"192.168.0.2560", "", AddressProblem::NotDottedDecimal},
        {"4294967296.0.0.1", "", AddressProblem::NotDottedDecimal},
        {"127.1", "", AddressProblem::NotDottedDecimal},
        {"192.168.0", "", AddressProblem::NotDottedDecimal},
        {"192.168.0.10.5", "", AddressProblem::NotDottedDecimal},
        {"192.168.0.10.", "", AddressProblem::NotDottedDecimal},
        {".192.168.0.10", "", AddressProblem::NotDottedDecimal},
        {"192.168..10", "", AddressProblem::NotDottedDecimal},
        {"0x7f.0.0.1", "", AddressProblem::NotDottedDecimal},
        {"+1.2.3.4", "", AddressProblem::NotDottedDecimal},
        {"::1", "", AddressProblem::NotDottedDecimal},
        {"192.168.0.10 extra", "", AddressProblem::NotDottedDecimal},
        {"192.168.\t0.10", "", AddressProblem::NotDottedDecimal},
        {"192.168.0.10\"", "", AddressProblem::NotDottedDecimal},
        // Another character where a dot goes: a Russian keypad's decimal key.
        {"192,168,0,10", "", AddressProblem::NotDottedDecimal},
        {"192.168.0,10", "", AddressProblem::NotDottedDecimal},
        {"192 168 0 10", "", AddressProblem::NotDottedDecimal},
        {"\xD0\xBF.1.2.3", "", AddressProblem::NotDottedDecimal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        launch::Address a = launch::CheckAddress(c.typed);
        EXPECT_EQ(a.text, c.text);
        EXPECT_EQ(a.problem, c.problem);
        if (a.problem == AddressProblem::None) {
            std::string octets;
            for (unsigned octet : a.octets) octets += (octets.empty() ? "" : ".") + std::to_string(octet);
            EXPECT_EQ(octets, a.text) << "the octets are the numbers sent";
            EXPECT_EQ(SplitWindowsCommandLine(launch::BuildCommandLine(a.text, "x")),
                      IntendedArgv(a.text, "x"));
        }
    }
}

TEST(HostPath, Ps2clientOpensTheSameFile) {
    struct Case {
        const char* full;
        const char* plain;  // nullptr: refused
        const char* sent;
        const char* opened;
    };
    const Case cases[] = {
        {R"(C:\Games\x.bin)", R"(C:\Games\x.bin)", R"(C:\Games\x.bin)", "C:/Games/x.bin"},
        {"C:/Games/x.bin", "C:/Games/x.bin", "C:/Games/x.bin", "C:/Games/x.bin"},
        {"", "", "", ""},
        {R"(\\server\share\x.bin)", R"(\\server\share\x.bin)", R"(\\\server\share\x.bin)",
         "//server/share/x.bin"},
        {"//server/share/x.bin", "//server/share/x.bin", R"(\//server/share/x.bin)",
         "//server/share/x.bin"},
        {R"(\/server\share\x.bin)", R"(\/server\share\x.bin)", R"(\\/server\share\x.bin)",
         "//server/share/x.bin"},
        {R"(\\?\C:\Games\x.bin)", R"(C:\Games\x.bin)", R"(C:\Games\x.bin)", "C:/Games/x.bin"},
        {R"(\\.\d:\x.bin)", R"(d:\x.bin)", R"(d:\x.bin)", "d:/x.bin"},
        {"//?/C:/x.bin", "C:/x.bin", "C:/x.bin", "C:/x.bin"},
        {R"(\\?\UNC\server\share\x.bin)", R"(\\server\share\x.bin)", R"(\\\server\share\x.bin)",
         "//server/share/x.bin"},
        {R"(\\.\unc\server\share\x.bin)", R"(\\server\share\x.bin)", R"(\\\server\share\x.bin)",
         "//server/share/x.bin"},
        // Devices and volumes by name are no files on a drive or a share.
        {R"(\\.\COM1)", nullptr, "", ""},
        {R"(\\.\C:)", nullptr, "", ""},
        {R"(\\?\C:)", nullptr, "", ""},
        {R"(\\?\Volume{12345678-0000-0000-0000-000000000000}\x.bin)", nullptr, "", ""},
        {R"(\\.\PhysicalDrive0)", nullptr, "", ""},
        {R"(\\?\UNCserver\x.bin)", nullptr, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full);
        std::optional<std::string> plain = launch::PlainPath(c.full);
        ASSERT_EQ(plain.has_value(), c.plain != nullptr);
        if (!c.plain) continue;
        EXPECT_EQ(*plain, c.plain);
        std::string sent = launch::HostPath(*plain);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(Ps2clientOpens(sent), c.opened);
    }
    // Typed relative to a start folder on a share.
    EXPECT_EQ(launch::HostPath(launch::MakeFull(R"(\\server\share\Start)", "x.bin")),
              R"(\\\server\share\Start\x.bin)");
}

// ps2client copies the arguments after execee, each with its NUL, into one
// 256-byte field: the longest path the launcher lets through fills it
// exactly, as ps2client would pack the line it is given.
TEST(ExeceePacket, LongestAllowedPathFillsItExactly) {
    for (size_t bytes : {launch::kMaxImagePathBytes, launch::kMaxImagePathBytes + 1}) {
        std::string path(bytes, 'x');
        std::vector<std::string> argv = SplitWindowsCommandLine(launch::BuildCommandLine("10.0.0.2", path));
        ASSERT_EQ(argv.size(), 6u);
        ASSERT_EQ(argv[3], "execee");
        size_t packed = 0;
        for (size_t i = 4; i < argv.size(); ++i) packed += argv[i].size() + 1;
        EXPECT_EQ(packed <= launch::kExeceeArgumentBytes, bytes == launch::kMaxImagePathBytes) << packed;
    }
}

// A typed path made full against a start folder, and what it must become:
// a full path, unless it is the empty one.
struct MadeFull {
    const char* folder;
    const char* typed;
    const char* full;
};

void ExpectMadeFull(std::span<const MadeFull> cases) {
    for (const MadeFull& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.typed);
        const std::string made = launch::MakeFull(c.folder, c.typed);
        EXPECT_EQ(made, c.full);
        EXPECT_TRUE(!*c.full || launch::IsFullPath(made));
    }
}

TEST(MakeFull, AgainstTheStartFolder) {
    const MadeFull cases[] = {
        // Full paths and the empty one go as typed.
        {R"(C:\Start)", R"(D:\Games\x.bin)", R"(D:\Games\x.bin)"},
        {R"(C:\Start)", "D:/Games/../x.bin", "D:/Games/../x.bin"},
        {R"(C:\Start)", R"(\\server\share\x.bin)", R"(\\server\share\x.bin)"},
        {R"(C:\Start)", "", ""},
        // Relative ones are joined, "." and ".." resolved in what is added.
        {R"(C:\Start)", "x.bin", R"(C:\Start\x.bin)"},
        {R"(C:\Start\)", R"(.\Games\x.bin)", R"(C:\Start\Games\x.bin)"},
        {R"(C:\Start\Sub)", R"(..\..\..\Games//x.bin)", R"(C:\Games\x.bin)"},
        {R"(C:\)", "x.bin", R"(C:\x.bin)"},
        {R"(C:\Мои игры)", "образ.bin", "C:\\Мои игры\\образ.bin"},
        {R"(C:\Start)", R"(Games\)", R"(C:\Start\Games\)"},
        {R"(C:\Start)", "..", R"(C:\)"},
        // From the drive's root, and drive-relative ones.
        {R"(C:\Start)", R"(\Games\x.bin)", R"(C:\Games\x.bin)"},
        {R"(\\server\share\Start)", R"(\Games\x.bin)", R"(\\server\share\Games\x.bin)"},
        {R"(\\server\share\Start)", R"(..\..\x.bin)", R"(\\server\share\x.bin)"},
        {R"(C:\Start)", "c:x.bin", R"(C:\Start\x.bin)"},
        {R"(C:\Start)", "D:x.bin", R"(D:\x.bin)"},
        // The first and last drive letters, in either case.
        {R"(C:\Start)", R"(A:\x.bin)", R"(A:\x.bin)"},
        {R"(C:\Start)", R"(a:\x.bin)", R"(a:\x.bin)"},
        {R"(C:\Start)", "Z:/x.bin", "Z:/x.bin"},
        {R"(C:\Start)", R"(z:\x.bin)", R"(z:\x.bin)"},
        {R"(Z:\Start)", "x.bin", R"(Z:\Start\x.bin)"},
        {R"(Z:\Start)", "z:x.bin", R"(Z:\Start\x.bin)"},
        {R"(z:\Start)", "Z:x.bin", R"(z:\Start\x.bin)"},
        {R"(a:\Start)", "A:x.bin", R"(a:\Start\x.bin)"},
        {R"(A:\Start)", "a:x.bin", R"(A:\Start\x.bin)"},
        {R"(z:\Start)", R"(\x.bin)", R"(z:\x.bin)"},
    };
    ExpectMadeFull(cases);
}

// Only a letter and a colon start a drive: the characters beside A to Z
// and a to z do not.
TEST(IsFullPath, DriveLettersAndTheirNeighbours) {
    const std::pair<const char*, bool> cases[] = {
        {R"(A:\x)", true},  {R"(a:\x)", true},  {R"(Z:\x)", true},   {"z:/x", true},
        {R"(M:\x)", true},  {R"(@:\x)", false}, {R"([:\x)", false}, {R"(`:\x)", false},
        {R"({:\x)", false}, {R"(1:\x)", false}, {"Z:x", false},      {"Z:", false},
    };
    for (const auto& [path, full] : cases) EXPECT_EQ(launch::IsFullPath(path), full) << path;
}

// A download that is no image, and a korvane.elf that is no program, are
// known by their first bytes.
TEST(FileSignatures, ArchivesAndPrograms) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view head;
        bool archive, elf;
    };
    const Case cases[] = {
        {"PK\x03\x04\x14\x00\x00\x00"sv, true, false},
        {"PK\x03\x04"sv, true, false},
        {"7z\xBC\xAF\x27\x1C\x00\x04"sv, true, false},
        {"Rar!\x1A\x07\x00\xCF"sv, true, false},  // RAR 4
        {"Rar!\x1A\x07\x01\x00"sv, true, false},  // RAR 5
        {"\x7F" "ELF\x01\x01\x01\x00"sv, false, true},
        {"\x7F" "ELF"sv, false, true},
        // Near misses, and what images begin with.
        {"PK\x03"sv, false, false},
        {"PK\x05\x06"sv, false, false},
        {"7z\xBC\xAF\x27\x1D"sv, false, false},
        {"Rar!\x1A\x08"sv, false, false},
        {"rar!\x1A\x07\x00"sv, false, false},
        {"\x7F" "EL"sv, false, false},
        {"\x7F" "elf"sv, false, false},
        {"<!DOCTYPE html>"sv, false, false},
        {"\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, false, false},  // a raw CD sector's sync
        {"\x00\x00\x00\x00\x00\x00\x00\x00"sv, false, false},  // an ISO's system area
        {"FILE \"ga"sv, false, false},                                // a cue sheet
        {""sv, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.head)));
        EXPECT_EQ(launch::IsArchive(c.head), c.archive);
        EXPECT_EQ(launch::IsElf(c.head), c.elf);
    }
}

// A path as players give it: pasted from Explorer's "Copy as path" in
// double quotes, with blanks around it, or typed. What is left inside is
// the player's, quotes and blanks included.
TEST(TakePath, QuotesAndBlanksAroundItAreDropped) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(C:\Games\game.bin)", R"(C:\Games\game.bin)"},
        {R"("C:\Games\game.bin")", R"(C:\Games\game.bin)"},
        {R"(  "C:\Games\game.bin"  )", R"(C:\Games\game.bin)"},
        {"\t\"C:\\Games\\game.bin\"\r\n", R"(C:\Games\game.bin)"},
        {R"(" C:\Games\game.bin ")", R"(C:\Games\game.bin)"},
        {R"( C:\Games\game.bin )", R"(C:\Games\game.bin)"},
        {R"("C:\Games\game.bin)", R"(C:\Games\game.bin)"},  // the closing quote not copied
        {R"(C:\Games\game.bin")", R"(C:\Games\game.bin)"},
        {R"("""C:\Games\game.bin""")", R"(C:\Games\game.bin)"},
        {R"("\\nas\games\game one.bin")", R"(\\nas\games\game one.bin)"},
        {R"("..\games\x.bin")", R"(..\games\x.bin)"},
        {"\"C:\\Игры\\образ.bin\"", "C:\\Игры\\образ.bin"},
        // Inside, all stays: spaces, and quotes that name no file.
        {R"("C:\My Games\game.bin")", R"(C:\My Games\game.bin)"},
        {R"("C:\a.bin" "C:\b.bin")", R"(C:\a.bin" "C:\b.bin)"},
        {R"(C:\a"b.bin)", R"(C:\a"b.bin)"},
        // Nothing but quotes and blanks: no image at all.
        {"", ""},
        {R"("")", ""},
        {R"( " " )", ""},
    };
    for (const auto& [typed, taken] : cases) {
        SCOPED_TRACE(typed);
        const std::string_view got = launch::TakePath(typed);
        EXPECT_EQ(got, taken);
        EXPECT_EQ(launch::TakePath(got), got) << "taken twice";
    }
}

TEST(TakePath, APathWithAQuoteNamesNoFile) {
    const std::pair<const char*, bool> cases[] = {
        {R"(C:\Games\game.bin)", true},
        {"", true},
        {R"(C:\My Games\it's.bin)", true},
        {R"(C:\a"b.bin)", false},
        {R"(C:\work\"C:\images\game.bin)", false},
        {"\"", false},
    };
    for (const auto& [path, may] : cases) EXPECT_EQ(launch::MayNameFile(path), may) << path;
    // A pasted path is the file it names, made full against the start
    // folder only when it is relative.
    EXPECT_EQ(launch::MakeFull(R"(C:\work)", launch::TakePath(R"( "C:\images\game.bin" )")), R"(C:\images\game.bin)");
    EXPECT_EQ(launch::MakeFull(R"(C:\work)", launch::TakePath(R"("game.bin")")), R"(C:\work\game.bin)");
}

// What Run's checks wait on, read from another thread while they wait:
// the question under way, and nothing once it is answered.
TEST(Asking, TheQuestionUnderWayIsReadFromAnotherThread) {
    using About = launch::Question::About;
    launch::Asking asking;
    EXPECT_EQ(asking.Now(), launch::Question{}) << "nothing asked yet";
    const launch::Question asked[] = {
        {About::Image, "\\\\nas\\games\\x.bin"},
        {About::Ps2client, "\\\\nas\\tools"},
        {About::Emulator, "C:\\Start"},
    };
    for (const launch::Question& question : asked) {
        SCOPED_TRACE(question.path);
        std::atomic<bool> release{false};
        std::thread checks([&] {
            const launch::Asked waiting(&asking, question.about, question.path);
            while (!release) std::this_thread::yield();  // a share whose server sleeps
        });
        launch::Question seen;
        for (int i = 0; i < 1000000 && !(seen == question); ++i) {
            seen = asking.Now();
            std::this_thread::yield();
        }
        EXPECT_EQ(int(seen.about), int(question.about));
        EXPECT_EQ(seen.path, question.path);
        release = true;
        checks.join();
        EXPECT_EQ(int(asking.Now().about), int(About::Nothing)) << "answered";
        EXPECT_EQ(asking.Now().path, "");
    }
    // No one keeping track: nothing noted.
    { const launch::Asked untracked(nullptr, About::Image, "x"); }
    EXPECT_EQ(int(asking.Now().about), int(About::Nothing));
}

// Read while questions come and go, each read is one of them whole, or
// nothing.
TEST(Asking, AReadIsNeverHalfAQuestion) {
    using About = launch::Question::About;
    launch::Asking asking;
    std::vector<launch::Question> questions;
    for (int i = 1; i <= 64; ++i)
        questions.push_back({i % 2 ? About::Emulator : About::Image, std::string(i * 7, char('a' + i % 26))});
    std::atomic<bool> done{false};
    std::thread checks([&] {
        for (int round = 0; round < 200; ++round)
            for (const launch::Question& q : questions) const launch::Asked waiting(&asking, q.about, q.path);
        done = true;
    });
    while (!done) {
        const launch::Question seen = asking.Now();
        if (seen.about == About::Nothing) {
            ASSERT_EQ(seen.path, "");
            continue;
        }
        const size_t i = seen.path.size() / 7;
        ASSERT_TRUE(i >= 1 && i <= questions.size()) << seen.path;
        ASSERT_EQ(int(seen.about), int(questions[i - 1].about)) << seen.path;
        ASSERT_EQ(seen.path, questions[i - 1].path);
    }
    checks.join();
    EXPECT_EQ(int(asking.Now().about), int(About::Nothing));
}

TEST(FolderOf, Cases) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(C:\Games\x.bin)", R"(C:\Games)"}, {R"(C:\x.bin)", R"(C:\)"},
        {"C:/Games/x.bin", "C:/Games"},       {R"(\\server\share\x.bin)", R"(\\server\share)"},
        {"x.bin", ""},                        {"", ""},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(launch::FolderOf(path), folder) << path;
}

}  // namespace

namespace {

// Each rule at the shortest inputs it admits or refuses: where a length or
// a separator check sits, one character either way.
TEST(Edges, AddressTrimsEveryBlankAndNothingElse) {
    for (char blank : {' ', '\t', '\n', '\r', '\v', '\f'}) {
        SCOPED_TRACE(int(blank));
        for (const std::string& typed : {std::string(1, blank) + "10.0.0.2", "10.0.0.2" + std::string(1, blank)}) {
            const launch::Address a = launch::CheckAddress(typed);
            EXPECT_EQ(int(a.problem), int(AddressProblem::None));
            EXPECT_EQ(a.text, "10.0.0.2");
        }
        EXPECT_EQ(int(launch::CheckAddress(std::string(1, blank)).problem), int(AddressProblem::Empty));
    }
    for (char other : {'\x1F', '\x0E', '\x08', '\xA0', '\x7F', '.'})
        EXPECT_EQ(int(launch::CheckAddress(std::string(1, other) + "10.0.0.2").problem),
                  int(AddressProblem::NotDottedDecimal))
            << int(other);
}

TEST(Edges, PathTakesEveryBlankAndQuoteAndNothingElse) {
    for (char dropped : {' ', '\t', '\n', '\r', '\v', '\f', '"'}) {
        SCOPED_TRACE(int(dropped));
        for (const std::string& typed : {std::string(1, dropped) + "C:\\x", "C:\\x" + std::string(1, dropped)})
            EXPECT_EQ(launch::TakePath(typed), "C:\\x");
        EXPECT_EQ(launch::TakePath(std::string(1, dropped)), "");
        EXPECT_EQ(launch::DropBlanks(std::string(1, dropped) + "x" + std::string(1, dropped)),
                  dropped == '"' ? "\"x\"" : "x");
    }
    for (char other : {'\x1F', '\x0E', '\x08', '\xA0', '\x7F', '\'', '.', '`'}) {
        SCOPED_TRACE(int(other));
        const std::string before = std::string(1, other) + "C:\\x", after = "C:\\x" + std::string(1, other);
        EXPECT_EQ(launch::TakePath(before), before);
        EXPECT_EQ(launch::TakePath(after), after);
    }
    EXPECT_EQ(launch::TakePath("\xC2\xA0" "C:\\x"), "\xC2\xA0" "C:\\x") << "a no-break space is a character";
}

TEST(Edges, PlainPathAtItsPrefixes) {
    const std::pair<const char*, const char*> cases[] = {  // nullptr: a device, refused
        {R"(\\?)", R"(\\?)"},
        {R"(\\?\)", nullptr},
        {R"(\\?\C)", nullptr},
        {R"(\\?\C:)", nullptr},
        {R"(\\?\C:x)", nullptr},
        {R"(\\?\C:\)", R"(C:\)"},
        {R"(\\?\C:/)", "C:/"},
        {R"(\\?/C:\)", R"(C:\)"},
        {R"(/\.\C:\)", R"(C:\)"},
        {R"(\\x\C:\)", R"(\\x\C:\)"},
        {R"(x\?\C:\)", R"(x\?\C:\)"},
        {R"(\x?\C:\)", R"(\x?\C:\)"},
        {R"(\\?xC:\)", R"(\\?xC:\)"},
        {R"(\\?\UNC)", nullptr},
        {R"(\\?\UNCx)", nullptr},
        {R"(\\?\UNC\)", R"(\\)"},
        {R"(\\?\unc/s)", R"(\\s)"},
        {R"(\\?\UN\x)", nullptr},
        {R"(\\?\XNC\x)", nullptr},
        {R"(\\?\UXC\x)", nullptr},
        {R"(\\?\UNX\x)", nullptr},
    };
    for (const auto& [full, plain] : cases) {
        SCOPED_TRACE(full);
        const std::optional<std::string> got = launch::PlainPath(full);
        ASSERT_EQ(got.has_value(), plain != nullptr);
        if (plain) EXPECT_EQ(*got, plain);
    }
}

TEST(Edges, HostPathAndIsFullPathAtTheirShortest) {
    const std::pair<const char*, const char*> sent[] = {
        {"", ""}, {R"(\)", R"(\)"}, {"/", "/"}, {R"(\x)", R"(\x)"}, {R"(\\)", R"(\\\)"},
        {"//", R"(\//)"}, {R"(/\)", R"(\/\)"}, {R"(\/)", R"(\\/)"}, {R"(x\\)", R"(x\\)"},
    };
    for (const auto& [plain, host] : sent) EXPECT_EQ(launch::HostPath(plain), host) << plain;
    const std::pair<const char*, bool> full[] = {
        {"", false},  {"C", false},     {"C:", false},  {R"(C:\)", true}, {"C:/", true}, {"C:x", false},
        {R"(\)", false}, {R"(\\)", true}, {"//", true},  {R"(\/)", true},  {R"(/\)", true}, {R"(\x)", false},
        {"x:", false}, {R"(:\)", false}, {R"(C\:)", false},
    };
    for (const auto& [path, isFull] : full) EXPECT_EQ(launch::IsFullPath(path), isFull) << path;
}

TEST(Edges, MakeFullAtItsShortest) {
    const MadeFull cases[] = {
        {R"(C:\Start)", "C:", R"(C:\Start)"},
        {R"(C:\Start)", "c:", R"(C:\Start)"},
        {R"(C:\Start)", "D:", R"(D:\)"},
        {R"(C:\Start)", R"(\)", R"(C:\)"},
        {R"(C:\Start)", ".", R"(C:\Start)"},
        {R"(C:\Start)", "x", R"(C:\Start\x)"},
        {R"(C:\)", "..", R"(C:\)"},
        {R"(C:\)", R"(.\)", R"(C:\)"},
        {R"(\\server\share)", "x", R"(\\server\share\x)"},
        {R"(\\server\share\)", "x", R"(\\server\share\x)"},
        {R"(\\server\share\a)", R"(\x)", R"(\\server\share\x)"},
        {R"(\\server\share\a)", "..", R"(\\server\share\)"},
        {"//server/share/a/b", R"(..\x)", R"(//server/share\a\x)"},
    };
    ExpectMadeFull(cases);
}

}  // namespace
