// How ps2client reads what it is given, for checking what reaches it.
#pragma once

#include <string>

namespace testing_support {

// A path with every \ turned into /.
inline std::string ForwardSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The file ps2client opens for a host: path the console asks for: each
// backslash becomes /, and one leading / goes.
inline std::string Ps2clientOpens(const std::string& hostPath) {
    std::string path = ForwardSlashes(hostPath);
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    return path;
}

}  // namespace testing_support
