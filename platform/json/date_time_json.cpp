#include "platform/json/date_time_json.h"

#include <QTimeZone>

#include <cstdio>

namespace platform {

namespace {

// The fixed form written by hand: QDateTime::toString goes through the locale's formatter,
// which costs more than the rest of a chat message's JSON.
std::optional<std::string> fixedIsoText(const QDate& date, const QTime& time, bool utc) {
    if (date.year() < 1000 || date.year() > 9999)
        return std::nullopt;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", date.year(),
                                date.month(), date.day(), time.hour(), time.minute(), time.second(),
                                time.msec(), utc ? "Z" : "");
    return std::string(text, static_cast<std::size_t>(n));
}

} // namespace

std::string isoDateTimeText(const QDateTime& value) {
    static const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    if (value.timeSpec() == Qt::UTC) {
        if (auto text = fixedIsoText(value.date(), value.time(), true))
            return *text;
        return (value.toString(format) + QLatin1Char('Z')).toStdString();
    }
    const QDateTime local = value.toLocalTime();
    if (auto text = fixedIsoText(local.date(), local.time(), false))
        return *text;
    return local.toString(format).toStdString();
}

std::optional<QDateTime> parseIsoDateTime(std::string_view text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (s.size() > 10 && s.at(10) == QLatin1Char(' '))
        s[10] = QLatin1Char('T');
    // Qt keeps milliseconds: cut a longer fraction to three digits before the zone part.
    if (const auto dot = s.indexOf(QLatin1Char('.'), 19); dot == 19) {
        qsizetype end = dot + 1;
        while (end < s.size() && s.at(end).isDigit())
            ++end;
        if (end - dot - 1 > 3)
            s.remove(dot + 4, end - dot - 4);
    }
    QDateTime result = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

} // namespace platform
