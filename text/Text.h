// Text as the program keeps it (UTF-8) and as Windows takes it (UTF-16),
// converted at the edge; the launch rules and the toolkit both use it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// A number as the user reads it, in decimal.
std::string Decimal(unsigned long value);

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
