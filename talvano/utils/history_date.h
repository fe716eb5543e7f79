#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace talvano {

// A date-time text of the PBX call history ("2024-03-01T10:15:00+03:00") as the wall-clock
// time written in it, marked UTC. No text, or one that is not of that form, gives
// 1 January 1999, 00:00 local time.
QDateTime historyDateStringToDate(const std::optional<QString>& text);

} // namespace talvano
