// Text as the program keeps it (UTF-8) and as Windows takes it (UTF-16),
// converted where a system call is made.
#pragma once

#include <string>
#include <string_view>

namespace text {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace text
