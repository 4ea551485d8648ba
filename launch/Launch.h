// What Run starts, decided in one place: the rules of LaunchLine.h applied
// to this system — where ps2client and korvane.elf are, what the code page
// carries, which short names exist — and the start itself.
#pragma once

#include "Ipv4.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launch {

enum class Problem {
    None,
    NoAddress,
    AddressNotDottedDecimal,  // ps2client would crash on it or reach another console
    PathIsDevice,             // a device, not a file ps2client could open
    PathUnreadable,           // outside the code page, and no short name to go by
    PathTooLong,              // over ps2client's packet, and no short name that fits
    ImageMissing,             // no file there: nothing, a folder, a share out of reach
    ImageEmpty,               // 0 bytes
    ImageIsArchive,           // the archive it came in, not the image inside
    NoPs2client,
    NoEmulator,               // korvane.elf in none of the folders looked in
    EmulatorNotElf,           // the korvane.elf that would be served is no program
};

// Text here is UTF-8, as the launch rules take it; it becomes the system's
// only where a system call is made.

// ps2client by its full path, the line naming it bare, and the folder it
// works in: the one that holds korvane.elf, which it serves as host:/.
struct Launch {
    std::string program, commandLine, folder;
    net::Ipv4 console{};  // the console's address
};

struct Plan {
    Problem problem = Problem::None;
    Launch launch;                      // when there is no problem
    std::string file;                   // the image or korvane.elf a refusal is about
    std::vector<std::string> searched;  // NoEmulator: the folders looked in
};

// What the rules need to know of this program beyond the system's calls.
struct Places {
    std::string startFolder;  // the current folder when it started
    std::string ownFolder;    // where its file is
};

// Taken at the first call, which start-up makes before any dialog can move
// the current folder.
const Places& ThisProgram();

// What Run asks of the files it names: the system's answers, or a test's
// (one that waits, as a share whose server sleeps would).
class FileSystem {
public:
    // A file as ps2client would be served it: whether there is one (not
    // nothing, not a folder, not a share out of reach), its size, and its
    // first bytes where it can be read.
    struct Found {
        bool file = false;
        unsigned long long size = 0;
        std::optional<std::string> head;
    };
    virtual Found Look(std::string_view path) const = 0;
    // The short 8.3 form of an existing plain path; none where it has none.
    virtual std::optional<std::string> ShortPathOf(std::string_view plain) const = 0;

protected:
    ~FileSystem() = default;
};

const FileSystem& SystemFiles();

// From the two fields as typed to what to start, or why not. It may wait
// as long as the file system does: Run asks it off the window's thread.
Plan Prepare(std::string_view address, std::string_view path, const Places& places = ThisProgram(),
             const FileSystem& files = SystemFiles());

// A started ps2client: its process, for the watch to hold; or the
// system's error code.
struct Started {
    DWORD error = 0;
    HANDLE process = nullptr;
    DWORD id = 0;
};

// Starts it, its window shown normally.
Started Start(const Launch& launch);

}  // namespace launch
