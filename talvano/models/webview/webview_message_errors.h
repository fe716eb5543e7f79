#pragma once

#include "platform/json/json_instances.h"

#include <stdexcept>
#include <string>

namespace talvano {

// A page message that cannot be read. name() is the argument's name ("json"); value() is
// what was received, kept for a handler that wants it, never put into the text.
class WebviewMessageArgumentError : public std::invalid_argument {
public:
    WebviewMessageArgumentError(nlohmann::ordered_json value, std::string name, const std::string& message)
        : std::invalid_argument(message), _value(std::move(value)), _name(std::move(name)) {}

    const nlohmann::ordered_json& value() const { return _value; }
    const std::string& name() const { return _name; }

private:
    nlohmann::ordered_json _value;
    std::string _name;
};

// A key of a page message whose value has the wrong type (or is missing).
class WebviewMessageTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An operation a message kind does not offer (sending a message that only pages send).
class UnimplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

} // namespace talvano
