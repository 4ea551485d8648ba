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
    // Where unsigned long has 32 bits this repeats the last row above; where it has 64, it is the
    // one case with twenty digits.
    EXPECT_EQ(text::Decimal(ULONG_MAX), std::to_string(ULONG_MAX)) << "the widest the type holds";
}

// The pieces are one more than the separators, so an empty text gives one empty piece, not an
// empty list, and ";a;" gives three. A caller that wants no empty pieces has to skip them itself.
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

TEST(Count, RussianFormsAtTheirEdges) {
    // The last two digits decide before the last one does: 21 and 101 take the first form, but 11
    // and 111 the third; 4 and 1004 take the second, but 14 and 114 the third.
    const std::pair<unsigned long, const char*> cases[] = {
        {0, "0\u00A0секунд"},   {1, "1\u00A0секунда"},   {2, "2\u00A0секунды"},   {4, "4\u00A0секунды"},
        {5, "5\u00A0секунд"},   {10, "10\u00A0секунд"},  {11, "11\u00A0секунд"},  {12, "12\u00A0секунд"},
        {14, "14\u00A0секунд"}, {15, "15\u00A0секунд"},  {20, "20\u00A0секунд"},  {21, "21\u00A0секунда"},
        {22, "22\u00A0секунды"}, {25, "25\u00A0секунд"}, {101, "101\u00A0секунда"}, {111, "111\u00A0секунд"},
        {112, "112\u00A0секунд"}, {114, "114\u00A0секунд"}, {121, "121\u00A0секунда"}, {1004, "1004\u00A0секунды"},
    };
    for (const auto& [n, said] : cases) EXPECT_EQ(text::Count(n, "секунда", "секунды", "секунд"), said) << n;
}

TEST(Join, ThePiecesInTheirOrder) {
    EXPECT_EQ(text::Join({}), "");
    EXPECT_EQ(text::Join({"", ""}), "");
    const std::string long_(100, 'x');  // past the short-string room
    // The length 4 is given because a view made from the pointer alone would stop at the zero
    // after "ab"; the zero has to come through as a character.
    EXPECT_EQ(text::Join({"Файл:\n", "", long_, std::string_view("ab\0c", 4), "."}),
              "Файл:\n" + long_ + std::string("ab\0c", 4) + ".");
}

}  // namespace
