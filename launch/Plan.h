// What Run decided: what to start, or why not. Portable: no platform
// header, so the player's texts built from it are unit-tested natively.
#pragma once

#include "Ipv4.h"

#include <string>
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

// What a refusal names, so that the player sees what was refused.
struct Plan {
    Problem problem = Problem::None;
    Launch launch;                      // when there is no problem
    std::string address;                // AddressNotDottedDecimal: as typed, blanks around it dropped
    std::string file;                   // the image (as taken, made full) or korvane.elf a refusal is about
    std::vector<std::string> unreadable;  // PathUnreadable: the characters the code page lacks
    std::string folder;                 // NoPs2client: this program's, where it belongs
    std::vector<std::string> searched;  // NoEmulator: the folders looked in
};

}  // namespace launch
