// Whatever is typed into the two fields, ps2client gets exactly six
// arguments, or nothing is started. Input: ADDRESS \0 PATH (no NUL can come
// from a text field).
#include "LaunchLine.h"
#include "WinArgv.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t nul = input.find('\0');
    std::string typed = input.substr(0, nul);
    std::string path = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    if (path.find('\0') != std::string::npos) return -1;

    launch::Address address = launch::CheckAddress(typed);
    if (address.problem != launch::AddressProblem::None) return 0;  // refused: nothing starts

    std::string line = launch::BuildCommandLine(address.text, path);
    std::vector<std::string> argv = testing_support::SplitWindowsCommandLine(line);
    std::vector<std::string> intended = {"ps2client.exe", "-h", address.text, "execee",
                                         "host:/korvane.elf", "-cdimage=host:" + path};
    if (argv != intended) abort();
    return 0;
}
