// Whatever is typed into the two fields, ps2client gets exactly six
// arguments, the address as four plain decimal numbers and an image path
// it opens as the same file, or nothing is started. Input: ADDRESS \0 PATH
// (no NUL can come from a text field).
#include "LaunchLine.h"
#include "Ps2clientRules.h"
#include "WinArgv.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Four parts, each 0 or a number without a leading zero, up to 255: what
// ps2client's address rules read as the same number in decimal.
bool PlainDottedDecimal(const std::string& text) {
    int parts = 0;
    for (size_t i = 0; i <= text.size(); ++parts) {
        size_t end = text.find('.', i);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(i, end - i);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
        for (char c : part)
            if (c < '0' || c > '9') return false;
        if (std::stoi(part) > 255) return false;
        i = end + 1;
    }
    return parts == 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t nul = input.find('\0');
    std::string typed = input.substr(0, nul);
    std::string path = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    if (path.find('\0') != std::string::npos) return -1;

    // Every full path ps2client is given names the file Windows means.
    std::string full = launch::MakeFull(R"(C:\Start)", path);
    if (std::optional<std::string> plain = launch::PlainPath(full);
        plain && testing_support::Ps2clientOpens(launch::HostPath(*plain)) != testing_support::ForwardSlashes(*plain))
        abort();

    launch::Address address = launch::CheckAddress(typed);
    if (address.problem != launch::AddressProblem::None) return 0;  // refused: nothing starts
    if (!PlainDottedDecimal(address.text)) abort();

    std::string line = launch::BuildCommandLine(address.text, path);
    std::vector<std::string> argv = testing_support::SplitWindowsCommandLine(line);
    std::vector<std::string> intended = {"ps2client.exe", "-h", address.text, "execee",
                                         "host:/korvane.elf", "-cdimage=host:" + path};
    if (argv != intended) abort();
    return 0;
}
