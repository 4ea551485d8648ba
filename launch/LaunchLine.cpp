#include "LaunchLine.h"

#include <vector>

namespace launch {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// A full path's root: "C:", or "\\server\share"; the rest follows it.
size_t RootLength(std::string_view full) {
    if (HasDrive(full)) return 2;
    size_t separators = 0, i = 0;
    for (; i < full.size(); ++i)
        if (IsSeparator(full[i]) && ++separators == 4) break;
    return i;
}

// Adds the pieces of path to parts: "." stays, ".." goes up, but never
// above the root.
void Walk(std::vector<std::string_view>& parts, std::string_view path) {
    for (size_t start = 0; start <= path.size();) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
}

// text without the characters dropped(c) says so at either end.
template <class Dropped>
std::string_view DropAround(std::string_view text, Dropped dropped) {
    while (!text.empty() && dropped(text.front())) text.remove_prefix(1);
    while (!text.empty() && dropped(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string_view DropBlanks(std::string_view text) { return DropAround(text, IsSpace); }

Address CheckAddress(std::string_view typed) {
    const std::string_view text = DropBlanks(typed);
    Address result;
    if (text.empty()) {
        result.problem = AddressProblem::Empty;
        return result;
    }
    // Four runs of digits with a dot between each two, read in decimal.
    size_t i = 0;
    for (int parts = 1;; ++parts) {
        unsigned value = 0;
        size_t digits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value <= 255; ++i, ++digits)
            value = value * 10 + unsigned(text[i] - '0');
        if (digits == 0 || value > 255) break;
        result.octets[parts - 1] = std::uint8_t(value);
        if (parts == 4) {
            if (i < text.size()) break;
            result.text = net::Dotted(result.octets);
            return result;
        }
        if (i == text.size() || text[i] != '.') break;
        ++i;
    }
    result.problem = AddressProblem::NotDottedDecimal;
    return result;
}

std::string_view TakePath(std::string_view typed) {
    return DropAround(typed, [](char c) { return c == '"' || IsSpace(c); });
}

bool MayNameFile(std::string_view path) { return path.find('"') == std::string_view::npos; }

std::string QuoteArgument(std::string_view arg) {
    std::string out;
    out.reserve(arg.size() + 2);
    out += '"';
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // A run of backslashes is literal unless a quote follows it.
        size_t copies = c == '"' ? 2 * backslashes + 1 : backslashes;
        out.append(copies, '\\');
        out += c;
        backslashes = 0;
    }
    out.append(2 * backslashes, '\\');  // they stand before the closing quote
    out += '"';
    return out;
}

std::string BuildCommandLine(std::string_view address, std::string_view path) {
    std::string line = "ps2client.exe -h ";
    line += address;
    line += " execee ";
    line += kEmulatorArgument;
    line += ' ';
    std::string arg(kImagePrefix);
    arg += path;
    line += QuoteArgument(arg);
    return line;
}

std::optional<std::string> PlainPath(std::string_view full) {
    // \\?\ and \\.\ reach the system's own names, of which only drive
    // paths and shares are files ps2client can open.
    if (full.size() >= 4 && IsSeparator(full[0]) && IsSeparator(full[1]) &&
        (full[2] == '?' || full[2] == '.') && IsSeparator(full[3])) {
        std::string_view rest = full.substr(4);
        if (HasDrive(rest) && rest.size() >= 3 && IsSeparator(rest[2])) return std::string(rest);
        if (rest.size() >= 4 && Upper(rest[0]) == 'U' && Upper(rest[1]) == 'N' &&
            Upper(rest[2]) == 'C' && IsSeparator(rest[3]))
            return "\\\\" + std::string(rest.substr(4));
        return std::nullopt;
    }
    return std::string(full);
}

std::string HostPath(std::string_view plain) {
    std::string sent;
    if (plain.size() >= 2 && IsSeparator(plain[0]) && IsSeparator(plain[1])) sent = "\\";
    sent += plain;
    return sent;
}

bool IsFullPath(std::string_view path) {
    return (HasDrive(path) && path.size() >= 3 && IsSeparator(path[2])) ||
           (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]));
}

std::string MakeFull(std::string_view folder, std::string_view path) {
    if (path.empty() || IsFullPath(path)) return std::string(path);
    std::string_view root = folder.substr(0, RootLength(folder));
    std::vector<std::string_view> parts;
    if (IsSeparator(path[0])) {
        path.remove_prefix(1);
    } else if (HasDrive(path) && !(HasDrive(folder) && Upper(path[0]) == Upper(folder[0]))) {
        root = path.substr(0, 2);  // another drive: from its root
        path.remove_prefix(2);
    } else {
        if (HasDrive(path)) path.remove_prefix(2);
        Walk(parts, folder.substr(root.size()));
    }
    Walk(parts, path);
    std::string full(root);
    for (std::string_view part : parts) (full += '\\') += part;
    if (parts.empty() || (!path.empty() && IsSeparator(path.back()))) full += '\\';
    return full;
}

bool IsArchive(std::string_view head) {
    using namespace std::string_view_literals;
    for (std::string_view magic : {"PK\x03\x04"sv, "7z\xBC\xAF\x27\x1C"sv, "Rar!\x1A\x07"sv})
        if (head.substr(0, magic.size()) == magic) return true;
    return false;
}

bool IsElf(std::string_view head) { return head.substr(0, 4) == "\x7F" "ELF"; }

std::string FolderOf(std::string_view path) {
    size_t last = path.find_last_of("\\/");
    if (last == std::string_view::npos) return {};
    if (last == 2 && HasDrive(path)) return std::string(path.substr(0, 3));
    return std::string(path.substr(0, last));
}

}  // namespace launch
