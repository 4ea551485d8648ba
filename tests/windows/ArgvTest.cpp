// The system's own parser agrees with the command-line builder on hostile
// input: quotes, runs of backslashes, tabs, newlines, Cyrillic, characters
// outside any code page, empty fields.
#include "LaunchLine.h"
#include "Utf16.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <random>

namespace {

std::vector<std::wstring> SystemArgv(const std::wstring& line) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &argc);
    std::vector<std::wstring> out(argv, argv + argc);
    LocalFree(argv);
    return out;
}

TEST(SystemParser, AgreesWithTheBuilderOnHostileInput) {
    const std::wstring pieces[] = {L"\\", L"\\\\", L"\"", L"\\\"", L" ", L"\t", L"\n", L"a", L"1", L".",
                                   L":", L"я", L"Ё", L"€", L"ü", L"中", L"\U0001F3AE", L"", L"-h"};
    std::mt19937 rng(6);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    auto random = [&] {
        std::wstring s;
        for (int i = length(rng); i > 0; --i) s += pieces[pick(rng)];
        return s;
    };
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        // Mostly addresses that pass, some with the zeros and spaces a
        // player might type; the rest random and refused.
        std::wstring typed = round % 4 ? L" 192.168.0" + std::wstring(round % 3, L'0') + L"." +
                                             std::to_wstring(round % 256) + L" "
                                       : random();
        std::wstring path = random();
        launch::Address address = launch::CheckAddress(text::Narrow(typed));
        if (address.problem != launch::AddressProblem::None) continue;
        ++accepted;
        std::wstring line = text::Widen(launch::BuildCommandLine(address.text, text::Narrow(path)));
        std::vector<std::wstring> expected = {L"ps2client.exe", L"-h", text::Widen(address.text), L"execee",
                                              L"host:/korvane.elf", L"-cdimage=host:" + path};
        ASSERT_EQ(SystemArgv(line), expected) << text::Narrow(line);
    }
    EXPECT_GT(accepted, 5000) << "most generated cases should reach the parser";
}

}  // namespace
