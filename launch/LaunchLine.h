// What reaches ps2client: the command line built from the two fields of the
// window, and what ps2client can carry of it. Portable: no platform header,
// so it is unit-tested natively. Text is UTF-8 or, for what ps2client
// reads, the system's 8-bit code page; the rules only look at ASCII.
#pragma once

#include "Ipv4.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace launch {

// The emulator, as the console asks ps2client for it: host:/ names a file
// in ps2client's working folder.
constexpr std::string_view kEmulatorFile = "korvane.elf";
constexpr std::string_view kEmulatorArgument = "host:/korvane.elf";
constexpr std::string_view kImagePrefix = "-cdimage=host:";

// ps2client packs the arguments after execee, each ending in a NUL, into
// one 256-byte field of its packet, unchecked: the image path, in bytes of
// the code page, gets what the emulator's argument leaves.
constexpr size_t kExeceeArgumentBytes = 256;
constexpr size_t kMaxImagePathBytes =
    kExeceeArgumentBytes - (kEmulatorArgument.size() + 1) - (kImagePrefix.size() + 1);

// Why an address cannot go on the command line.
enum class AddressProblem {
    None,
    Empty,
    // ps2client looks up anything but digits and dots as a host name and
    // crashes when that fails; its numbers also take a leading 0 as octal
    // and accept shorthand forms such as 127.1.
    NotDottedDecimal,
};

struct Address {
    std::string text;  // as ps2client is to get it: 192.168.0.10
    net::Ipv4 octets{};  // the same four numbers
    AddressProblem problem = AddressProblem::None;
};

// text without the blanks (white space) around it.
std::string_view DropBlanks(std::string_view text);

// Drops the blanks around it and reads the rest as four decimal numbers
// from 0 to 255 separated by dots; leading zeros are read as the player
// means them and are not sent.
Address CheckAddress(std::string_view typed);

// The image path as players give it, taken as the file it names: the
// double quotes Explorer's "Copy as path" puts around it, and blanks a
// paste brings along, dropped from both ends. The field keeps what was
// typed; the checks and any refusal go by this.
std::string_view TakePath(std::string_view typed);

// No Windows file or folder name holds a double quote: a path that still
// holds one once taken names no file, whatever the file system says.
bool MayNameFile(std::string_view path);

// Encloses arg in double quotes so that the Windows argument rules read it
// back unchanged: a literal quote is escaped, and backslashes are doubled
// only where they stand before a quote (the closing one included).
std::string QuoteArgument(std::string_view arg);

// ps2client.exe -h ADDRESS execee host:/korvane.elf "-cdimage=host:PATH"
// The address must have passed CheckAddress.
std::string BuildCommandLine(std::string_view address, std::string_view path);

// The same file by its plain Windows path: C:\x for \\?\C:\x and \\.\C:\x,
// \\server\share\x for \\?\UNC\server\share\x; any other path as it is.
// None for a device path (\\.\COM1, \\?\Volume{...}\x), which has no
// plain form.
std::optional<std::string> PlainPath(std::string_view full);

// What goes after host: for a plain path, so that ps2client's rewrite (\ to
// /, one leading / dropped) still names the same file: a share gets one
// more leading backslash, which the rewrite takes away again.
std::string HostPath(std::string_view plain);

// Whether a path is fully qualified by the Windows rules (C:\x, \\server\x);
// \x and C:x still depend on a current folder.
bool IsFullPath(std::string_view path);

// path made full against folder (itself full), as Windows would while
// folder is the current one: \x takes folder's drive, C:x folder itself
// when on drive C (else the drive's root); "." and ".." in what is added
// are resolved. A full or empty path comes back as it is.
std::string MakeFull(std::string_view folder, std::string_view path);

// What a file's first bytes say of it: enough of them to tell an image from
// what can never be one.
constexpr size_t kSignatureBytes = 8;

// A zip, 7z or rar archive: the download itself, not the image inside it.
bool IsArchive(std::string_view head);

// An ELF program, as the console loads korvane.elf.
bool IsElf(std::string_view head);

// The folder part of a full path, without its last separator (a drive's
// root keeps its own: C:\); empty when there is none.
std::string FolderOf(std::string_view path);

}  // namespace launch
