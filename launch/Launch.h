// What Run starts, decided in one place: the rules of LaunchLine.h applied
// to this system — where ps2client and korvane.elf are, what the code page
// carries, which short names exist — and the start itself.
#pragma once

#include "Asking.h"
#include "Plan.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launch {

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
// as long as the file system does: Run asks it off the window's thread,
// and asking, where given, keeps what it waits on (the image, or the
// folder it looks for ps2client.exe or korvane.elf in) for the window to
// name at the limit.
Plan Prepare(std::string_view address, std::string_view path, const Places& places = ThisProgram(),
             const FileSystem& files = SystemFiles(), Asking* asking = nullptr);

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
