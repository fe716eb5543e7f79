#pragma once

#include "platform/json/json_error.h"

#include <cstddef>
#include <string>

namespace platform {

// Text that is not JSON. Carries the byte offset and the kind of fault, never the text itself.
class JsonParseError : public JsonError {
public:
    JsonParseError(std::size_t byte, std::string reason);

    // 1-based offset of the fault; 0 when the parser does not tell it.
    std::size_t byte() const { return _byte; }
    const std::string& reason() const { return _reason; }

private:
    std::size_t _byte;
    std::string _reason;
};

// Text nested deeper than parseJson() takes; refused before anything walks it.
class JsonTooDeepError : public JsonParseError {
public:
    explicit JsonTooDeepError(int limit);
};

} // namespace platform
