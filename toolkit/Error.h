// What the toolkit throws: a message for the user, which the application
// layer shows.
#pragma once

#include <exception>
#include <string>

namespace tk {

class Error : public std::exception {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

}  // namespace tk
