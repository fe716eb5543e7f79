#include "platform/json/date_time_json.h"

#include <QTimeZone>

namespace platform {

std::string isoDateTimeText(const QDateTime& value) {
    static const QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
    if (value.timeSpec() == Qt::UTC)
        return (value.toString(format) + QLatin1Char('Z')).toStdString();
    return value.toLocalTime().toString(format).toStdString();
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
