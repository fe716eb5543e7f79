/*
 * Assembles the message of a decoding failure as it travels outwards. Each enter call puts its
 * segment in front of the path, so the calls must run from the innermost level to the outermost,
 * while the record, once set, stays. Changes to these parts end in rebuild(), which keeps what()
 * in step with them.
 */
#include "platform/json/json_decode_error.h"

namespace platform {

JsonDecodeError::JsonDecodeError(std::string reason) : JsonError({}), _reason(std::move(reason)) {
    rebuild();
}

// The path starts as the key alone; enclosing levels are put in front later.
JsonDecodeError::JsonDecodeError(std::string record, std::string key, std::string reason)
    : JsonError({}), _record(std::move(record)), _key(std::move(key)), _reason(std::move(reason)),
      _path(_key) {
    rebuild();
}

JsonDecodeError::JsonDecodeError(const JsonDecodeError&) = default;
JsonDecodeError::JsonDecodeError(JsonDecodeError&&) noexcept = default;
JsonDecodeError& JsonDecodeError::operator=(const JsonDecodeError&) = default;
JsonDecodeError& JsonDecodeError::operator=(JsonDecodeError&&) noexcept = default;
JsonDecodeError::~JsonDecodeError() = default;

void JsonDecodeError::enterField(std::string_view record, std::string_view key) {
    if (_record.empty()) {
        _record = record;
        _key = key;
    }
    prepend(std::string(key));
}

void JsonDecodeError::enterIndex(std::size_t index) {
    prepend("[" + std::to_string(index) + "]");
}

void JsonDecodeError::enterMapKey(std::string_view key) {
    prepend(std::string(key));
}

void JsonDecodeError::enterTopLevel(std::string_view typeName) {
    if (_record.empty())
        _record = typeName;
    if (!typeName.empty())
        prepend(std::string(typeName));
}

void JsonDecodeError::prepend(std::string segment) {
    if (!_path.empty()) {
        // An index attaches without a dot: "settings" becomes "[2].settings", then
        // "widgets[2].settings".
        if (_path.front() != '[')
            segment += '.';
        segment += _path;
    }
    _path = std::move(segment);
    rebuild();
}

void JsonDecodeError::rebuild() {
    std::string text = "cannot read JSON";
    if (!_record.empty())
        text += " record \"" + _record + "\"";
    if (!_key.empty())
        text += " key \"" + _key + "\"";
    // The path is left out when it would only repeat the key or the record.
    if (!_path.empty() && _path != _key && _path != _record)
        text += " (at " + _path + ")";
    text += ": " + _reason;
    setMessage(std::move(text));
}

} // namespace platform
