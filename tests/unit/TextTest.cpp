// Numbers and lists as text, as the launcher's messages and the PATH
// search use them.
#include "Text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

TEST(Decimal, EveryDigitCountAndTheEnds) {
    const struct {
        unsigned long value;
        const char* text;
    } cases[] = {
        {0, "0"}, {9, "9"}, {10, "10"}, {99, "99"}, {100, "100"}, {255, "255"}, {1000, "1000"},
        {4294967295ul, "4294967295"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::Decimal(c.value), c.text);
    EXPECT_EQ(text::Decimal(ULONG_MAX), std::to_string(ULONG_MAX)) << "the widest the type holds";
}

TEST(Split, KeepsEmptyPieces) {
    using Parts = std::vector<std::string_view>;
    const struct {
        std::string_view text;
        Parts parts;
    } cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a;b", {"a", "b"}},
        {";a;", {"", "a", ""}},
        {"a;;b", {"a", "", "b"}},
        {";", {"", ""}},
        {"C:\\x;D:\\y z", {"C:\\x", "D:\\y z"}},
    };
    for (const auto& c : cases) EXPECT_EQ(text::Split(c.text, ';'), c.parts) << c.text;
    EXPECT_EQ(text::Split(std::wstring_view(L"*.bin|*.img"), L'|'),
              (std::vector<std::wstring_view>{L"*.bin", L"*.img"}));
}

}  // namespace
