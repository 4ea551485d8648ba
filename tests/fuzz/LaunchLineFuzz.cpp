// Whatever is typed into the two fields, ps2client gets exactly six
// arguments, the address as four plain decimal numbers and an image path
// it opens as the same file, or nothing is started. Input: ADDRESS \0 PATH
// (no NUL can come from a text field). The same bytes also steer addresses
// and paths built to be right or wrong, whose outcome is known without a
// second reading of them.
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

// The input read again as a run of choices; zeros once it is used up.
class Choices {
public:
    explicit Choices(const std::string& input) : input_(input) {}
    unsigned Next() { return at_ < input_.size() ? uint8_t(input_[at_++]) : 0; }

private:
    const std::string& input_;
    size_t at_ = 0;
};

constexpr char kBlanks[] = " \t\r\n\v\f";

bool IsBlank(char c) { return c && std::string_view(kBlanks).find(c) != std::string_view::npos; }

std::string Blanks(Choices& in) {
    std::string out(in.Next() % 3, ' ');
    for (char& c : out) c = kBlanks[in.Next() % 6];
    return out;
}

// count numbers of 0 to 255, each written with up to three leading zeros,
// with dots between: as typed, and as ps2client must get it.
std::pair<std::string, std::string> Octets(Choices& in, unsigned count) {
    std::string typed, plain;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned number = in.Next();
        typed += std::string(in.Next() % 4, '0') + std::to_string(number);
        plain += std::to_string(number);
        if (i + 1 < count) typed += '.', plain += '.';
    }
    return {typed, plain};
}

// Four numbers, however padded and surrounded by blanks, go as exactly
// those numbers in plain decimal.
void AddressReadsAsItsNumbers(Choices& in) {
    auto [typed, plain] = Octets(in, 4);
    launch::Address a = launch::CheckAddress(Blanks(in) + typed + Blanks(in));
    if (a.problem != launch::AddressProblem::None || a.text != plain) abort();
}

// Any other character, a blank inside, another number of parts or a number
// over 255: refused.
void WrongAddressIsRefused(Choices& in) {
    std::string typed;
    switch (in.Next() % 4) {
    case 0: {
        typed = Octets(in, 4).first;
        char c = char(in.Next());
        if ((c >= '0' && c <= '9') || c == '.' || IsBlank(c)) c = 'x';
        typed.insert(in.Next() % (typed.size() + 1), 1, c);
        break;
    }
    case 1:
        typed = Octets(in, 4).first;
        typed.insert(1 + in.Next() % (typed.size() - 1), 1, kBlanks[in.Next() % 6]);
        break;
    case 2: {
        unsigned parts = in.Next() % 8;
        typed = Octets(in, parts == 4 ? 5 : parts).first;
        break;
    }
    default: {
        const unsigned over = 256 + in.Next() * 256 + in.Next();
        std::string parts[4];
        for (std::string& part : parts) part = std::to_string(in.Next());
        parts[in.Next() % 4] = std::string(in.Next() % 3, '0') + std::to_string(over);
        typed = parts[0] + '.' + parts[1] + '.' + parts[2] + '.' + parts[3];
    }
    }
    if (launch::CheckAddress(Blanks(in) + typed + Blanks(in)).problem == launch::AddressProblem::None) abort();
}

// A full path on any drive, by either case of its letter, stays as it is
// and names the same file; one relative to its drive joins the folder on
// that drive, whichever case each is written in.
void AnyDriveStaysFull(Choices& in, const std::string& rest) {
    const unsigned letter = in.Next() % 26;
    const bool lower = in.Next() & 1;
    const char drive = char((lower ? 'a' : 'A') + letter), other = char((lower ? 'A' : 'a') + letter);
    const std::string full = std::string{drive, ':', in.Next() & 1 ? '/' : '\\'} + rest;
    if (!launch::IsFullPath(full) || launch::MakeFull(R"(C:\Start)", full) != full) abort();
    std::optional<std::string> plain = launch::PlainPath(full);
    if (!plain || *plain != full) abort();
    if (testing_support::Ps2clientOpens(launch::HostPath(*plain)) != testing_support::ForwardSlashes(full)) abort();
    if (launch::MakeFull(std::string{other, ':', '\\', 'S'}, std::string{drive, ':', 'x'}) !=
        std::string{other, ':', '\\', 'S', '\\', 'x'})
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t nul = input.find('\0');
    std::string typed = input.substr(0, nul);
    std::string path = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    if (path.find('\0') != std::string::npos) return -1;

    Choices in(input);
    AddressReadsAsItsNumbers(in);
    WrongAddressIsRefused(in);
    AnyDriveStaysFull(in, path);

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
