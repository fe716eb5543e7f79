#pragma once

#include <exception>

namespace talvano {

// Base of the application's own exceptions. They carry no message text: what()
// names the kind only, so nothing from a request or an answer can leak through it.
class AppException : public std::exception {
public:
    const char* what() const noexcept override { return kindName(); }
    virtual const char* kindName() const noexcept { return "AppException"; }
};

} // namespace talvano
