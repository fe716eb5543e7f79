#pragma once

#include <QDateTime>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// ISO-8601 text of a date-time as the chat records carry it: local time without an offset
// ("2026-12-16T02:45:31.123"), UTC with a trailing "Z". Reading takes either, an offset, a space
// for the "T" and up to six fractional digits.
std::string isoDateTimeText(const QDateTime& value);
std::optional<QDateTime> parseIsoDateTime(std::string_view text);

} // namespace platform
