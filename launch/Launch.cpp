#include "Launch.h"

#include "LaunchLine.h"
#include "Text.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace launch {

using text::Narrow;
using text::Widen;

namespace {

// ---- what the system is asked, each question converting at its edge ----

// A path as ps2client reads it, in the ANSI code page: whether every
// character arrives as it is (none replaced, no best-fit look-alike), and
// in how many bytes.
struct AsRead {
    bool intact = true;
    size_t bytes = 0;
};

AsRead InCodePage(std::string_view path) {
    if (path.empty()) return {};
    const std::wstring wide = Widen(path);
    // A UTF-8 system code page carries every character and takes no flags.
    const bool utf8 = GetACP() == CP_UTF8;
    BOOL replaced = FALSE;
    int n = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()),
                                nullptr, 0, nullptr, utf8 ? nullptr : &replaced);
    return {n > 0 && !replaced, size_t(std::max(n, 0))};
}

// The short 8.3 form of an existing path; none where the system has none.
std::optional<std::string> ShortPathOf(std::string_view path) {
    const std::wstring wide = Widen(path);
    std::wstring out(GetShortPathNameW(wide.c_str(), nullptr, 0), L'\0');
    if (out.empty()) return std::nullopt;
    DWORD n = GetShortPathNameW(wide.c_str(), out.data(), DWORD(out.size()));
    if (n == 0 || n >= out.size()) return std::nullopt;
    out.resize(n);
    return Narrow(out);
}

std::string SystemFolder(UINT(WINAPI* get)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH];
    UINT n = get(buffer, MAX_PATH);
    return n && n < MAX_PATH ? Narrow({buffer, n}) : std::string();
}

std::string Environment(const wchar_t* name) {
    std::wstring value(GetEnvironmentVariableW(name, nullptr, 0), L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), DWORD(value.size())));
    return Narrow(value);
}

// Where a program named without a folder is taken from: this program's own
// folder, then the system folders, then the absolute folders on PATH; never
// the current folder, which the open dialog moves to wherever images lie.
std::string FindProgram(const wchar_t* fileName, const Places& places) {
    const std::string folders = places.ownFolder + ';' + SystemFolder(GetSystemDirectoryW) + ';' +
                                SystemFolder(GetWindowsDirectoryW) + ';' + Environment(L"PATH");
    // Only full folders: an empty or relative entry would mean the current
    // folder again.
    std::string dirs;
    for (std::string_view dir : text::Split(std::string_view(folders), ';')) {
        if (!IsFullPath(dir)) continue;
        if (!dirs.empty()) dirs += ';';
        dirs += dir;
    }
    if (dirs.empty()) return {};

    const std::wstring searched = Widen(dirs);
    std::wstring found(MAX_PATH, L'\0');
    for (;;) {
        DWORD len = SearchPathW(searched.c_str(), fileName, nullptr, DWORD(found.size()), found.data(),
                                nullptr);
        if (len == 0) return {};
        bool fitted = len < found.size();
        found.resize(len);
        if (fitted) return Narrow(found);
    }
}

bool HoldsFile(std::string folder, std::string_view name) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    folder += name;
    DWORD attributes = GetFileAttributesW(Widen(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameFolder(std::string_view a, std::string_view b) {
    const std::wstring wa = Widen(a), wb = Widen(b);
    return CompareStringOrdinal(wa.c_str(), int(wa.size()), wb.c_str(), int(wb.size()), TRUE) ==
           CSTR_EQUAL;
}

std::string CurrentFolder() {
    std::wstring out(GetCurrentDirectoryW(0, nullptr), L'\0');
    out.resize(GetCurrentDirectoryW(DWORD(out.size()), out.data()));
    return Narrow(out);
}

std::string OwnFolder() {
    std::wstring self(MAX_PATH, L'\0');
    DWORD n;
    while ((n = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()))) == self.size())
        self.resize(self.size() * 2);
    self.resize(n);
    return FolderOf(Narrow(self));
}

// ---- the steps of Prepare ----

bool Carried(const AsRead& path) { return path.intact && path.bytes <= kMaxImagePathBytes; }

// What goes after host: for the image: its long name, or where ps2client
// could not carry that, its short name by the same rules; or why neither.
struct Sent {
    std::string path;
    Problem problem = Problem::None;
};

Sent SentForm(std::string_view full, std::string_view plain) {
    std::string longForm = HostPath(plain);
    const AsRead asLong = InCodePage(longForm);
    if (Carried(asLong)) return {std::move(longForm)};
    std::optional<std::string> shortPlain;
    if (std::optional<std::string> shortName = ShortPathOf(full)) shortPlain = PlainPath(*shortName);
    if (shortPlain) {
        std::string shortForm = HostPath(*shortPlain);
        const AsRead asShort = InCodePage(shortForm);
        if (Carried(asShort)) return {std::move(shortForm)};
        if (asShort.intact) return {{}, Problem::PathTooLong};
    }
    return {{}, asLong.intact ? Problem::PathTooLong : Problem::PathUnreadable};
}

// ps2client serves host:/korvane.elf from its working folder: the first of
// these that holds it. Every folder looked in is added to searched.
std::string EmulatorFolder(const Places& places, std::string_view program, std::string_view image,
                           std::vector<std::string>& searched) {
    const std::string candidates[] = {places.startFolder, places.ownFolder, FolderOf(program),
                                      FolderOf(image)};
    for (const std::string& folder : candidates) {
        if (folder.empty() || std::any_of(searched.begin(), searched.end(),
                                          [&](const std::string& s) { return SameFolder(s, folder); }))
            continue;
        searched.push_back(folder);
        if (HoldsFile(folder, kEmulatorFile)) return folder;
    }
    return {};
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
    const Address address = CheckAddress(typedAddress);
    if (address.problem == AddressProblem::Empty) return Refused(Problem::NoAddress);
    if (address.problem != AddressProblem::None) return Refused(Problem::AddressNotDottedDecimal);

    // ps2client may work in another folder than the one the launcher was
    // started in, so a relative path is made full against the latter.
    const std::string full = MakeFull(places.startFolder, typedPath);
    const std::optional<std::string> image = PlainPath(full);
    if (!image) return Refused(Problem::PathIsDevice);
    const Sent sent = SentForm(full, *image);
    if (sent.problem != Problem::None) return Refused(sent.problem);

    Plan plan;
    plan.launch.program = FindProgram(L"ps2client.exe", places);
    if (plan.launch.program.empty()) return Refused(Problem::NoPs2client);
    plan.launch.folder = EmulatorFolder(places, plan.launch.program, *image, plan.searched);
    if (plan.launch.folder.empty()) {
        plan.problem = Problem::NoEmulator;
        return plan;
    }
    plan.searched.clear();
    plan.launch.commandLine = BuildCommandLine(address.text, sent.path);
    return plan;
}

DWORD Start(const Launch& launch) {
    std::wstring line = Widen(launch.commandLine);  // the call may write to it
    // The documented limit, checked here so that no system lets more through.
    if (line.size() >= 32767) return ERROR_FILENAME_EXCED_RANGE;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(Widen(launch.program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        Widen(launch.folder).c_str(), &startup, &process))
        return GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

}  // namespace launch
