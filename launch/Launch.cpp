#include "Launch.h"

#include "LaunchLine.h"
#include "Text.h"
#include "Utf16.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace launch {

using text::Narrow;
using text::Widen;

namespace {

// ---- what the system is asked, each question converting at its edge ----

// What a call that fills a buffer of UTF-16 gives, in UTF-8. Such calls
// answer with the length they wrote, or with the size they need where the
// buffer was too small; 0 where there is nothing to give.
template <class Fill>  // DWORD fill(wchar_t* buffer, DWORD size)
std::string Filled(Fill fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = fill(buffer.data(), DWORD(buffer.size()));
        const bool fitted = n < buffer.size();
        buffer.resize(n);
        if (fitted) return Narrow(buffer);
    }
}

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

// The characters of a path the ANSI code page does not carry, each once, in
// the order they come: what the player is to rename.
std::vector<std::string> Uncarried(std::string_view path) {
    std::vector<std::string> found;
    if (GetACP() == CP_UTF8) return found;
    const std::wstring wide = Widen(path);
    for (size_t i = 0; i < wide.size();) {
        const bool pair = IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]);
        const int length = pair ? 2 : 1;
        BOOL replaced = FALSE;
        const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data() + i, length, nullptr, 0,
                                          nullptr, &replaced);
        if (n <= 0 || replaced) {
            std::string character = Narrow(wide.substr(i, length));
            if (std::find(found.begin(), found.end(), character) == found.end()) found.push_back(std::move(character));
        }
        i += length;
    }
    return found;
}

// A plain full path as the file calls take it: from MAX_PATH on, only in
// its \\?\ form, which takes backslashes alone.
std::wstring ForCalls(std::string_view plain) {
    std::wstring wide = Widen(plain);
    if (wide.size() < MAX_PATH) return wide;
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    if (wide.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + wide.substr(2);
    return L"\\\\?\\" + wide;
}

// Where a program named without a folder is taken from: this program's own
// folder, then the system folders, then the absolute folders on PATH; never
// the current folder, which the open dialog moves to wherever images lie.
// One folder at a time, so that one on a share that does not answer is the
// one named.
std::string FindProgram(const wchar_t* fileName, const Places& places, Asking* asking) {
    const std::string folders =
        places.ownFolder + ';' + Filled([](wchar_t* b, DWORD n) { return GetSystemDirectoryW(b, n); }) + ';' +
        Filled([](wchar_t* b, DWORD n) { return GetWindowsDirectoryW(b, n); }) + ';' +
        Filled([](wchar_t* b, DWORD n) { return GetEnvironmentVariableW(L"PATH", b, n); });
    // Only full folders: an empty or relative entry would mean the current
    // folder again.
    for (std::string_view dir : text::Split(std::string_view(folders), ';')) {
        if (!IsFullPath(dir)) continue;
        const Asked asked(asking, Question::About::Ps2client, dir);
        const std::wstring searched = Widen(dir);
        if (std::string found = Filled([&](wchar_t* b, DWORD n) {
                return SearchPathW(searched.c_str(), fileName, nullptr, n, b, nullptr);
            });
            !found.empty())
            return found;
    }
    return {};
}

// The system's answers.
class SystemFileSystem final : public FileSystem {
public:
    Found Look(std::string_view path) const override {
        const std::wstring wide = ForCalls(path);
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return {};
        Found found{true, (ULONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow, std::nullopt};
        const DWORD shared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, shared, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return found;
        char head[kSignatureBytes];
        DWORD n = 0;
        if (ReadFile(file, head, sizeof head, &n, nullptr)) found.head.emplace(head, n);
        CloseHandle(file);
        return found;
    }

    std::optional<std::string> ShortPathOf(std::string_view plain) const override {
        const std::wstring wide = ForCalls(plain);
        if (std::string found =
                Filled([&](wchar_t* b, DWORD n) { return GetShortPathNameW(wide.c_str(), b, n); });
            !found.empty())
            return found;
        return std::nullopt;
    }
};

std::string InFolder(std::string folder, std::string_view name) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder += name;
}

bool SameFolder(std::string_view a, std::string_view b) {
    const std::wstring wa = Widen(a), wb = Widen(b);
    return CompareStringOrdinal(wa.c_str(), int(wa.size()), wb.c_str(), int(wb.size()), TRUE) ==
           CSTR_EQUAL;
}

std::string CurrentFolder() {
    return Filled([](wchar_t* b, DWORD n) { return GetCurrentDirectoryW(n, b); });
}

std::string OwnFolder() {
    // It cuts a name too long for the buffer short, and says it filled it.
    return FolderOf(Filled([](wchar_t* b, DWORD n) {
        const DWORD got = GetModuleFileNameW(nullptr, b, n);
        return got == n ? 2 * n : got;
    }));
}

// ---- the steps of Prepare ----

bool Carried(const AsRead& path) { return path.intact && path.bytes <= kMaxImagePathBytes; }

// What goes after host: for the image: its long name, or where ps2client
// could not carry that, its short name by the same rules; or why neither.
struct Sent {
    std::string path;
    Problem problem = Problem::None;
};

Sent SentForm(std::string_view plain, const FileSystem& files, Asking* asking) {
    std::string longForm = HostPath(plain);
    const AsRead asLong = InCodePage(longForm);
    if (Carried(asLong)) return {std::move(longForm)};
    std::optional<std::string> shortPlain;
    std::optional<std::string> shortName;
    {
        const Asked asked(asking, Question::About::Image, plain);
        shortName = files.ShortPathOf(plain);
    }
    if (shortName) shortPlain = PlainPath(*shortName);
    if (shortPlain) {
        std::string shortForm = HostPath(*shortPlain);
        const AsRead asShort = InCodePage(shortForm);
        if (Carried(asShort)) return {std::move(shortForm)};
        if (asShort.intact) return {{}, Problem::PathTooLong};
    }
    return {{}, asLong.intact ? Problem::PathTooLong : Problem::PathUnreadable};
}

// The image as it will be served, unless it can never be one: no file (a
// path with a double quote never names one), an empty one, or the archive
// it was downloaded in. The empty path names no image at all, and goes as
// it is.
Problem CheckImage(std::string_view file, const FileSystem& files, Asking* asking) {
    if (file.empty()) return Problem::None;
    if (!MayNameFile(file)) return Problem::ImageMissing;
    FileSystem::Found image;
    {
        const Asked asked(asking, Question::About::Image, file);
        image = files.Look(file);
    }
    if (!image.file) return Problem::ImageMissing;
    if (image.size == 0) return Problem::ImageEmpty;
    if (image.head && IsArchive(*image.head)) return Problem::ImageIsArchive;
    return Problem::None;
}

// ps2client serves host:/korvane.elf from its working folder: the first of
// these that holds it, unless what it holds is no program the console can
// load (a web page saved under its name). A plan with that folder, or with
// the folders looked in, or with the file refused.
Plan PlaceEmulator(const Places& places, std::string_view program, std::string_view image,
                   const FileSystem& files, Asking* asking) {
    const std::string candidates[] = {places.startFolder, places.ownFolder, FolderOf(program), FolderOf(image)};
    Plan plan;
    plan.problem = Problem::NoEmulator;
    for (const std::string& folder : candidates) {
        if (folder.empty() || std::any_of(plan.searched.begin(), plan.searched.end(),
                                          [&](const std::string& s) { return SameFolder(s, folder); }))
            continue;
        plan.searched.push_back(folder);
        std::string path = InFolder(folder, kEmulatorFile);
        FileSystem::Found elf;
        {
            const Asked asked(asking, Question::About::Emulator, folder);
            elf = files.Look(path);
        }
        if (!elf.file) continue;
        plan.searched.clear();
        // One that cannot be read is left to ps2client.
        if (elf.head && !IsElf(*elf.head)) {
            plan.problem = Problem::EmulatorNotElf;
            plan.file = std::move(path);
        } else {
            plan.problem = Problem::None;
            plan.launch.folder = folder;
        }
        break;
    }
    return plan;
}

Plan Refused(Problem problem, std::string file = {}) {
    Plan plan;
    plan.problem = problem;
    plan.file = std::move(file);
    return plan;
}

}  // namespace

const FileSystem& SystemFiles() {
    static const SystemFileSystem files;
    return files;
}

const Places& ThisProgram() {
    static const Places places{CurrentFolder(), OwnFolder()};
    return places;
}

Plan Prepare(std::string_view typedAddress, std::string_view typedPath, const Places& places,
             const FileSystem& files, Asking* asking) {
    const Address address = CheckAddress(typedAddress);
    if (address.problem == AddressProblem::Empty) return Refused(Problem::NoAddress);
    if (address.problem != AddressProblem::None) {
        Plan plan = Refused(Problem::AddressNotDottedDecimal);
        plan.address = DropBlanks(typedAddress);
        return plan;
    }

    // ps2client may work in another folder than the one the launcher was
    // started in, so a relative path is made full against the latter.
    const std::string full = MakeFull(places.startFolder, TakePath(typedPath));
    const std::optional<std::string> image = PlainPath(full);
    if (!image) return Refused(Problem::PathIsDevice, full);
    // The first true thing first: a path that names no file is told so
    // before anything about its letters or its length.
    if (Problem problem = CheckImage(*image, files, asking); problem != Problem::None)
        return Refused(problem, *image);
    const Sent sent = SentForm(*image, files, asking);
    if (sent.problem != Problem::None) {
        Plan plan = Refused(sent.problem, *image);
        if (sent.problem == Problem::PathUnreadable) plan.unreadable = Uncarried(*image);
        return plan;
    }

    std::string program = FindProgram(L"ps2client.exe", places, asking);
    if (program.empty()) {
        Plan plan = Refused(Problem::NoPs2client);
        plan.folder = places.ownFolder;
        return plan;
    }
    Plan plan = PlaceEmulator(places, program, *image, files, asking);
    if (plan.problem != Problem::None) return plan;
    plan.launch.program = std::move(program);
    plan.launch.commandLine = BuildCommandLine(address.text, sent.path);
    plan.launch.console = address.octets;
    return plan;
}

Started Start(const Launch& launch) {
    std::wstring line = Widen(launch.commandLine);  // the call may write to it
    // The documented limit, checked here so that no system lets more through.
    if (line.size() >= 32767) return {ERROR_FILENAME_EXCED_RANGE};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(Widen(launch.program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        Widen(launch.folder).c_str(), &startup, &process))
        return {GetLastError()};
    CloseHandle(process.hThread);
    return {0, process.hProcess, process.dwProcessId};
}

}  // namespace launch
