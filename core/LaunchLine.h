// The ps2client command line, built from the two fields of the window.
// Portable: no platform header, so it is unit-tested natively.
#pragma once

#include <string>
#include <string_view>

namespace launch {

// Why an address cannot go on the command line.
enum class AddressProblem {
    None,
    Empty,   // ps2client would take "execee" for the host
    Splits,  // inner white space or a quote would make extra arguments
};

struct Address {
    std::string text;  // trimmed
    AddressProblem problem = AddressProblem::None;
};

// Trims surrounding white space and says whether the rest is one argument.
Address CheckAddress(std::string_view typed);

// Encloses arg in double quotes so that the Windows argument rules read it
// back unchanged: a literal quote is escaped, and backslashes are doubled
// only where they stand before a quote (the closing one included).
std::string QuoteArgument(std::string_view arg);

// ps2client.exe -h ADDRESS execee host:/korvane.elf "-cdimage=host:PATH"
// The address must have passed CheckAddress.
std::string BuildCommandLine(std::string_view address, std::string_view path);

}  // namespace launch
