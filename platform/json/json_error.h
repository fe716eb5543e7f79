#pragma once

#include <exception>
#include <string>

namespace platform {

// Base of every JSON failure (unreadable text, a value that does not fit its record).
// Messages never carry the values read: those can be secrets.
class JsonError : public std::exception {
public:
    const char* what() const noexcept override { return _message.c_str(); }

protected:
    explicit JsonError(std::string message) : _message(std::move(message)) {}
    void setMessage(std::string message) { _message = std::move(message); }

private:
    std::string _message;
};

} // namespace platform
