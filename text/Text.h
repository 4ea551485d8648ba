// Text the program builds and takes apart, the same on every system:
// numbers as the user reads them, and lists split at a separator.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// A number as the user reads it, in decimal, added to text.
void AppendDecimal(std::string& text, unsigned long value);

// The same number on its own.
inline std::string Decimal(unsigned long value) {
    std::string text;
    AppendDecimal(text, value);
    return text;
}

// A count with its noun, as Russian says it: the number, a no-break space
// (a line never breaks between them), then the form the number takes:
// one (1, 21, 101: секунда), few (2 to 4, 22 to 24: секунды) or many (5 to
// 20, 25 to 30, 11 to 14 in any hundred: секунд).
std::string Count(unsigned long n, std::string_view one, std::string_view few, std::string_view many);

// The pieces one after another, in one string: a box's text is built of
// many, and one call for all of them is far less code than a sum.
std::string Join(std::initializer_list<std::string_view> pieces);

// The pieces between separators; empty pieces included.
template <class C>
std::vector<std::basic_string_view<C>> Split(std::basic_string_view<C> text, C separator) {
    std::vector<std::basic_string_view<C>> parts;
    for (size_t start = 0;;) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == text.npos) return parts;
        start = end + 1;
    }
}

}  // namespace text
