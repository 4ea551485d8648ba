/*
 * Converts between UTF-8 and UTF-16 in two passes: the first call measures, the second fills a
 * string of that size.
 */
#include "Utf16.h"

#include <windows.h>

namespace text {

std::wstring Widen(std::string_view utf8) {
    std::wstring out;
    // The system call fails on a zero length, so empty text returns early.
    if (utf8.empty()) return out;
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    out.resize(n);
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(std::wstring_view utf16) {
    std::string out;
    if (utf16.empty()) return out;
    int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr);
    out.resize(n);
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace text
