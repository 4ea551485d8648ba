#include "Process.h"

#include "Text.h"

namespace tk {

bool FitsAnsiCodePage(std::wstring_view text) {
    if (text.empty()) return true;
    // A UTF-8 system code page carries every character and takes no flags.
    if (GetACP() == CP_UTF8) return true;
    BOOL replaced = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()),
                                nullptr, 0, nullptr, &replaced);
    return n > 0 && !replaced;
}

std::wstring ShortPathOf(const std::wstring& path) {
    if (path.empty()) return {};
    std::wstring out(GetShortPathNameW(path.c_str(), nullptr, 0), L'\0');
    if (out.empty()) return {};
    DWORD n = GetShortPathNameW(path.c_str(), out.data(), DWORD(out.size()));
    if (n == 0 || n >= out.size()) return {};
    out.resize(n);
    return out;
}

DWORD StartProcess(std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

std::string SystemErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = buffer ? std::wstring(buffer, n) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    if (text.empty()) return "error " + std::to_string(error);
    return Narrow(text);
}

}  // namespace tk
