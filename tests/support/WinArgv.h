// Splits a command line the way Windows programs read it back
// (CommandLineToArgvW and the C runtime agree on every line we build).
// Works on bytes: only space, tab, quote and backslash matter, all ASCII.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

inline std::vector<std::string> SplitWindowsCommandLine(std::string_view line) {
    std::vector<std::string> argv;
    size_t i = 0;
    const size_t n = line.size();
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };

    // The program name knows no escapes: quotes only group.
    std::string name;
    bool quoted = false;
    for (; i < n && (quoted || !isBlank(line[i])); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else
            name += line[i];
    }
    argv.push_back(name);

    for (;;) {
        while (i < n && isBlank(line[i])) ++i;
        if (i >= n) break;
        std::string arg;
        quoted = false;
        while (i < n && (quoted || !isBlank(line[i]))) {
            size_t backslashes = 0;
            while (i < n && line[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i < n && line[i] == '"') {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2) {
                    arg += '"';
                } else if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';  // "" inside quotes is a literal quote
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(backslashes, '\\');
                if (i < n && (quoted || !isBlank(line[i]))) arg += line[i++];
            }
        }
        argv.push_back(arg);
    }
    return argv;
}

}  // namespace testing_support
