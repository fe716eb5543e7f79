#pragma once

#include "platform/json/ordered_json.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace platform {

// Text to JSON. Throws JsonParseError (byte offset and kind of fault, never the text).
Json parseJson(std::string_view utf8);
Json parseJson(const QByteArray& utf8);
Json parseJson(const QString& text);

// JSON to compact UTF-8 text; a string that is not valid UTF-8 gets U+FFFD in place of the bad bytes.
std::string dumpJson(const Json& value);
QByteArray dumpJsonBytes(const Json& value);
QString dumpJsonText(const Json& value);

} // namespace platform
