#include "LaunchLine.h"

namespace launch {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

Address CheckAddress(std::string_view typed) {
    size_t first = 0, last = typed.size();
    while (first < last && IsSpace(typed[first])) ++first;
    while (last > first && IsSpace(typed[last - 1])) --last;
    Address result{std::string(typed.substr(first, last - first))};
    if (result.text.empty()) {
        result.problem = AddressProblem::Empty;
    } else {
        for (char c : result.text) {
            if (IsSpace(c) || c == '"') {
                result.problem = AddressProblem::Splits;
                break;
            }
        }
    }
    return result;
}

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
    line += " execee host:/korvane.elf ";
    std::string arg = "-cdimage=host:";
    arg += path;
    line += QuoteArgument(arg);
    return line;
}

}  // namespace launch
