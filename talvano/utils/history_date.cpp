/*
 * Parses the text to an instant, then adds its written offset back so that the UTC clock shows the
 * digits of the text. A failed step ends in one fixed fallback date.
 */
#include "talvano/utils/history_date.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace talvano {

namespace {

QDateTime fallback() {
    return QDateTime(QDate(1999, 1, 1), QTime(0, 0), Qt::LocalTime);
}

} // namespace

QDateTime historyDateStringToDate(const std::optional<QString>& text) {
    if (!text) {
        return fallback();
    }
    const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODate);
    if (!parsed.isValid()) {
        return fallback();
    }
    // The offset stands right after the seconds: a sign, then "HH:MM".
    static const QRegularExpression offsetPattern(QStringLiteral("^([+-])(\\d\\d):(\\d\\d)$"));
    // Position 19 follows "2024-03-01T10:15:00"; a fraction, a "Z" or no offset there fails the
    // pattern and gives the fallback.
    const QRegularExpressionMatch offset = offsetPattern.match(text->mid(19));
    if (!offset.hasMatch()) {
        return fallback();
    }
    const int seconds = offset.captured(2).toInt() * 3600 + offset.captured(3).toInt() * 60;
    const int sign = offset.captured(1) == QLatin1String("+") ? 1 : -1;
    // 10:15+03:00 is 07:15 UTC; adding 10800 s gives 10:15 again.
    QDateTime result = parsed.toUTC().addSecs(sign * seconds);
    result.setTimeZone(QTimeZone::utc());
    return result;
}

} // namespace talvano
