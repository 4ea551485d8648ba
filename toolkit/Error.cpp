#include "Error.h"

#include "Text.h"
#include "Utf16.h"

#include <windows.h>

namespace tk {

using text::Decimal;
using text::Narrow;

std::string SystemErrorText(unsigned long error, std::string_view subject) {
    // Some texts name what failed by an insert (%1 for a program that is
    // none): each is filled with the subject, never left for the user.
    const std::wstring name = text::Widen(subject);
    DWORD_PTR inserts[9];
    for (DWORD_PTR& insert : inserts) insert = reinterpret_cast<DWORD_PTR>(name.c_str());
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_ARGUMENT_ARRAY,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                             reinterpret_cast<va_list*>(inserts));
    std::wstring text = buffer ? std::wstring(buffer, n) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    if (text.empty()) return "Windows не назвала причину (код ошибки " + Decimal(error) + ").";
    return Narrow(text);
}

}  // namespace tk
