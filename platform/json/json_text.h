#pragma once

#include "platform/json/ordered_json.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace platform {

// Arrays and objects nested deeper than this are refused: copying, comparing, hashing and writing
// a value all recurse, and outside text must not decide how deep. Far above any real answer.
inline constexpr int maxJsonNesting = 100;

// Text to JSON. Throws JsonParseError (byte offset and kind of fault, never the text);
// JsonTooDeepError for nesting beyond maxJsonNesting.
Json parseJson(std::string_view utf8);
Json parseJson(const QByteArray& utf8);
Json parseJson(const QString& text);

// JSON to compact UTF-8 text; a string that is not valid UTF-8 gets U+FFFD in place of the bad bytes.
std::string dumpJson(const Json& value);
QByteArray dumpJsonBytes(const Json& value);
QString dumpJsonText(const Json& value);

} // namespace platform
