#include "Launch.h"

#include "LaunchLine.h"
#include "Text.h"

#include <algorithm>
#include <utility>

namespace launch {

using tk::Narrow;
using tk::Widen;

namespace {

// True when text reaches a program that reads the ANSI code page unchanged
// (no character replaced, no best-fit look-alike).
bool FitsAnsiCodePage(std::wstring_view text) {
    if (text.empty()) return true;
    // A UTF-8 system code page carries every character and takes no flags.
    if (GetACP() == CP_UTF8) return true;
    BOOL replaced = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()),
                                nullptr, 0, nullptr, &replaced);
    return n > 0 && !replaced;
}

// Bytes of text in the ANSI code page, as ps2client's packet counts them.
size_t AnsiBytes(std::wstring_view text) {
    if (text.empty()) return 0;
    return size_t(WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0,
                                      nullptr, nullptr));
}

bool Carried(std::wstring_view path) {
    return FitsAnsiCodePage(path) && AnsiBytes(path) <= kMaxImagePathBytes;
}

// The short 8.3 form of an existing path; empty when the system has none.
std::wstring ShortPathOf(const std::wstring& path) {
    if (path.empty()) return {};
    std::wstring out(GetShortPathNameW(path.c_str(), nullptr, 0), L'\0');
    if (out.empty()) return {};
    DWORD n = GetShortPathNameW(path.c_str(), out.data(), DWORD(out.size()));
    if (n == 0 || n >= out.size()) return {};
    out.resize(n);
    return out;
}

std::wstring Folder(UINT(WINAPI* get)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH];
    UINT n = get(buffer, MAX_PATH);
    return n && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring();
}

// Where a program named without a folder is taken from: this program's own
// folder, then the system folders, then the absolute folders on PATH; never
// the current folder, which the open dialog moves to wherever images lie.
std::wstring FindProgram(const wchar_t* fileName, const Places& places) {
    std::wstring path(GetEnvironmentVariableW(L"PATH", nullptr, 0), L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), DWORD(path.size())));
    path = places.ownFolder + L';' + Folder(GetSystemDirectoryW) + L';' +
           Folder(GetWindowsDirectoryW) + L';' + path;

    // Only full folders: an empty or relative entry would mean the current
    // folder again.
    std::wstring dirs;
    for (std::wstring_view dir : tk::Split<wchar_t>(path, L';')) {
        if (!IsFullPath(Narrow(dir))) continue;
        if (!dirs.empty()) dirs += L';';
        dirs += dir;
    }
    if (dirs.empty()) return {};

    std::wstring found(MAX_PATH, L'\0');
    for (;;) {
        DWORD len = SearchPathW(dirs.c_str(), fileName, nullptr, DWORD(found.size()),
                                found.data(), nullptr);
        if (len == 0) return {};
        if (len < found.size()) {
            found.resize(len);
            return found;
        }
        found.resize(len);
    }
}

bool HoldsFile(const std::wstring& folder, std::wstring_view name) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += name;
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring CurrentFolder() {
    std::wstring out(GetCurrentDirectoryW(0, nullptr), L'\0');
    out.resize(GetCurrentDirectoryW(DWORD(out.size()), out.data()));
    return out;
}

std::wstring OwnFolder() {
    std::wstring self(MAX_PATH, L'\0');
    DWORD n;
    while ((n = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()))) == self.size())
        self.resize(self.size() * 2);
    self.resize(n);
    return Widen(FolderOf(Narrow(self)));
}

Plan Refused(Problem problem) {
    Plan plan;
    plan.problem = problem;
    return plan;
}

}  // namespace

const Places& ThisProgram() {
    static const Places places{CurrentFolder(), OwnFolder()};
    return places;
}

Plan Prepare(std::string_view typedAddress, std::string_view typedPath, const Places& places) {
    Plan plan;
    Address address = CheckAddress(typedAddress);
    if (address.problem == AddressProblem::Empty) return Refused(Problem::NoAddress);
    if (address.problem != AddressProblem::None) return Refused(Problem::AddressNotDottedDecimal);

    // ps2client may work in another folder than the one the launcher was
    // started in, so a relative path is made full against the latter. It
    // reads its command line in the ANSI code page, into a packet of fixed
    // size: a path that does not fit either may still go by its short name.
    std::string full = MakeFull(Narrow(places.startFolder), typedPath), image;
    if (!PlainPath(full, image)) return Refused(Problem::PathIsDevice);
    std::wstring sent = Widen(HostPath(image));
    if (!Carried(sent)) {
        // The short name goes by the same rules as the long one.
        std::wstring shortName = ShortPathOf(Widen(full));
        std::string shortPlain;
        shortName = !shortName.empty() && PlainPath(Narrow(shortName), shortPlain)
                        ? Widen(HostPath(shortPlain))
                        : std::wstring();
        if (shortName.empty() || !Carried(shortName)) {
            bool unreadable =
                !FitsAnsiCodePage(sent) && (shortName.empty() || !FitsAnsiCodePage(shortName));
            return Refused(unreadable ? Problem::PathUnreadable : Problem::PathTooLong);
        }
        sent = std::move(shortName);
    }

    plan.launch.program = FindProgram(L"ps2client.exe", places);
    if (plan.launch.program.empty()) return Refused(Problem::NoPs2client);

    // ps2client serves host:/korvane.elf from its working folder: the first
    // of these that holds it.
    const std::wstring candidates[] = {places.startFolder, places.ownFolder,
                                       Widen(FolderOf(Narrow(plan.launch.program))),
                                       Widen(FolderOf(image))};
    for (const std::wstring& folder : candidates) {
        if (folder.empty() || std::any_of(plan.searched.begin(), plan.searched.end(),
                                          [&](const std::wstring& s) { return SameFolder(s, folder); }))
            continue;
        plan.searched.push_back(folder);
        if (HoldsFile(folder, Widen(kEmulatorFile))) {
            plan.launch.folder = folder;
            break;
        }
    }
    if (plan.launch.folder.empty()) {
        plan.problem = Problem::NoEmulator;
        return plan;
    }
    plan.searched.clear();
    plan.launch.commandLine = Widen(BuildCommandLine(address.text, Narrow(sent)));
    return plan;
}

DWORD Start(const Launch& launch) {
    // The documented limit, checked here so that no system lets more through.
    if (launch.commandLine.size() >= 32767) return ERROR_FILENAME_EXCED_RANGE;
    std::wstring line = launch.commandLine;  // the call may write to it
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(launch.program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        launch.folder.c_str(), &startup, &process))
        return GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

}  // namespace launch
