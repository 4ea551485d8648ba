// How ps2client reads what it is given, for checking what reaches it.
#pragma once

#include <string>

namespace testing_support {

// The file ps2client opens for a host: path the console asks for: every \
// becomes /, and one leading / goes.
inline std::string Ps2clientOpens(std::string hostPath) {
    for (char& c : hostPath)
        if (c == '\\') c = '/';
    if (!hostPath.empty() && hostPath[0] == '/') hostPath.erase(0, 1);
    return hostPath;
}

}  // namespace testing_support
