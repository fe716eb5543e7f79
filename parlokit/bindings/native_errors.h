#pragma once

#include <stdexcept>
#include <string>

namespace parlokit {

// The failures the binding raises. They carry fixed texts and names only, never
// values that came from the engine or the user.

// A missing entry point or an argument the engine cannot take.
class ArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The engine side does not offer the operation (interop version, null text pointer).
class UnsupportedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Engine data that cannot be read as the expected format (bad UTF-8, not an integer).
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value of the wrong kind, or a missing element where one is required.
class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A field read before it was set, or set twice.
class LateInitializationError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A listener method the application does not implement.
class NotImplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// An empty text where a record requires one; it has no fields and no message.
class EmptyStringExceptionException : public std::exception {
public:
    const char* what() const noexcept override { return "EmptyStringExceptionException"; }
};

} // namespace parlokit
