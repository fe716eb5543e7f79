/*
 * Builds the messages of parse failures; a byte of 0 leaves the position out.
 */
#include "platform/json/json_parse_error.h"

namespace platform {

// The base is initialised first, so the message copies `reason` before it is moved.
JsonParseError::JsonParseError(std::size_t byte, std::string reason)
    : JsonError((byte > 0 ? "invalid JSON text at byte " + std::to_string(byte)
                          : std::string("invalid JSON text")) +
                ": " + reason),
      _byte(byte), _reason(std::move(reason)) {}

JsonTooDeepError::JsonTooDeepError(int limit)
    : JsonParseError(0, "nested deeper than " + std::to_string(limit) + " levels") {}

} // namespace platform
