/*
 * Finds a program in a fixed list of folders, starts it, and checks or shortens text for programs
 * that take only the ANSI code page. CreateProcessW does not search PATH for an application name,
 * so StartProcess needs a full path such as FindProgram gives. Nothing throws on a system failure:
 * the path functions return an empty string, and StartProcess returns an error code that
 * SystemErrorText can put into words.
 */
#include "Process.h"

#include "Text.h"

#include <algorithm>

namespace tk {

bool FitsAnsiCodePage(std::wstring_view text) {
    if (text.empty()) return true;
    // A UTF-8 system code page carries every character and takes no flags.
    if (GetACP() == CP_UTF8) return true;
    // Without WC_NO_BEST_FIT_CHARS a lookalike letter would be put in silently and replaced would
    // stay FALSE.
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
    // The sizing call counts the terminator and this one does not: for C:\A they give 5 and 4. A
    // count that reaches the buffer size means the path grew between the calls.
    if (n == 0 || n >= out.size()) return {};
    out.resize(n);
    return out;
}

namespace {

std::wstring Folder(UINT(WINAPI* get)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH];
    UINT n = get(buffer, MAX_PATH);
    return n && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

// C:\bin and \\server\share pass; C:bin and \bin do not, since they depend on the current drive or
// directory.
bool IsAbsolute(std::wstring_view dir) {
    return (dir.size() >= 3 && dir[1] == L':' && (dir[2] == L'\\' || dir[2] == L'/')) ||
           dir.substr(0, 2) == L"\\\\";
}

}  // namespace

std::wstring FindProgram(const std::wstring& fileName) {
    std::wstring self(MAX_PATH, L'\0');
    DWORD n;
    // A full buffer means the name was cut short, so it is doubled and asked for again.
    while ((n = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()))) == self.size())
        self.resize(self.size() * 2);
    self.resize(n);
    self.erase(std::min(self.find_last_of(L'\\'), self.size()));

    std::wstring path(GetEnvironmentVariableW(L"PATH", nullptr, 0), L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), DWORD(path.size())));
    path = self + L';' + Folder(GetSystemDirectoryW) + L';' + Folder(GetWindowsDirectoryW) + L';' + path;

    // Only absolute folders: an empty or relative entry would mean the
    // current directory again.
    std::wstring dirs;
    for (std::wstring_view dir : Split<wchar_t>(path, L';')) {
        if (!IsAbsolute(dir)) continue;
        if (!dirs.empty()) dirs += L';';
        dirs += dir;
    }
    if (dirs.empty()) return {};

    std::wstring found(MAX_PATH, L'\0');
    for (;;) {
        // No extension is passed, so fileName must carry its own. On success len leaves out the
        // terminator; when the buffer is too small it is the size needed, and the loop retries
        // with that.
        DWORD len = SearchPathW(dirs.c_str(), fileName.c_str(), nullptr, DWORD(found.size()),
                                found.data(), nullptr);
        if (len == 0) return {};
        if (len < found.size()) {
            found.resize(len);
            return found;
        }
        found.resize(len);
    }
}

// Returns 0 once the process is created, without waiting for it to finish. commandLine is taken by
// value because CreateProcessW may write into the buffer.
DWORD StartProcess(const std::wstring& program, std::wstring commandLine) {
    // The documented limit, checked here so that no system lets more through.
    if (commandLine.size() >= 32767) return ERROR_FILENAME_EXCED_RANGE;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return GetLastError();
    // Closing the handles does not end the process; it only lets go of our hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

std::string SystemErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    // No arguments are passed, so inserts such as %1 must be left as they stand.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = buffer ? std::wstring(buffer, n) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    if (text.empty()) return "error " + Decimal(error);
    return Narrow(text);
}

}  // namespace tk
