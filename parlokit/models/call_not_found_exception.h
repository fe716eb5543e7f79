#pragma once

#include <exception>

namespace parlokit {

// No engine account knows the call id.
class CallNotFoundException : public std::exception {
public:
    const char* what() const noexcept override { return "CallNotFoundException"; }
};

} // namespace parlokit
