#pragma once

#include "platform/json/json_error.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// A JSON value that does not fit the record it is read into. Names the innermost record and
// key, the path from the outermost value and the reason; never the value.
class JsonDecodeError : public JsonError {
public:
    // A fault found below any record (a value codec); the enclosing field fills in record and key.
    explicit JsonDecodeError(std::string reason);
    // A fault whose record and key are known where it is found (the union tag).
    JsonDecodeError(std::string record, std::string key, std::string reason);
    // Defined in the source: every decoding unit copies and destroys the error.
    JsonDecodeError(const JsonDecodeError&);
    JsonDecodeError(JsonDecodeError&&) noexcept;
    JsonDecodeError& operator=(const JsonDecodeError&);
    JsonDecodeError& operator=(JsonDecodeError&&) noexcept;
    ~JsonDecodeError() override;

    const std::string& record() const { return _record; }
    const std::string& key() const { return _key; }
    const std::string& reason() const { return _reason; }
    // For example "DomainSettings.widgets[2].settings".
    const std::string& path() const { return _path; }

    // Called while the error travels outwards.
    void enterField(std::string_view record, std::string_view key);
    void enterIndex(std::size_t index);
    void enterMapKey(std::string_view key);
    void enterTopLevel(std::string_view typeName);

private:
    void prepend(std::string segment);
    void rebuild();

    std::string _record;
    std::string _key;
    std::string _reason;
    std::string _path;
};

} // namespace platform
