/*
 * Formats a duration as clock digits and a text as a hash, keeping no state.
 */
#include "talvano/utils/format_helpers.h"

#include <QCryptographicHash>

namespace talvano {

QString printDuration(std::chrono::milliseconds duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    const auto two = [](long long value) {
        return QStringLiteral("%1").arg(value % 60, 2, 10, QLatin1Char('0'));
    };
    // For 3,725,999 ms, seconds is 3725: 62 % 60 gives "02" and 3725 % 60 gives "05", so "02:05".
    return two(seconds / 60) + QStringLiteral(":") + two(seconds);
}

QString generateMd5(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace talvano
