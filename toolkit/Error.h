// A failure, as a value: the reason in words for the user, or nothing when
// the operation worked. The toolkit throws nothing; the application layer
// reports what it is given (TApplication::ShowError).
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tk {

class [[nodiscard]] Error {
public:
    Error() = default;
    explicit Error(std::string message) : message_(std::move(message)) {}
    explicit operator bool() const { return !message_.empty(); }
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

// The system's own words for one of its error codes, with what failed
// (subject) where they name it; the launcher's own, in Russian, where the
// system has none.
std::string SystemErrorText(unsigned long error, std::string_view subject = {});

}  // namespace tk
