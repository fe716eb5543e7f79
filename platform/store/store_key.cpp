/*
 * Checks whether a key fits the store's limits and formats it for messages; constructing a key
 * checks nothing.
 */
#include "platform/store/store_key.h"

namespace platform {

std::optional<QString> StoreKey::problem() const {
    if (isInteger()) {
        const auto key = integer();
        if (key < 0 || key > maxIntegerKey) {
            return QStringLiteral("Integer keys must be between 0 and 4294967295.");
        }
        return std::nullopt;
    }
    // The limit counts UTF-8 bytes, not characters: 128 times "é" is 256 bytes and is refused.
    if (text().toUtf8().size() > maxTextKeyBytes) {
        return QStringLiteral("Text keys must not be longer than 255 bytes.");
    }
    return std::nullopt;
}

QString StoreKey::describe() const {
    if (isInteger()) {
        return QString::number(integer());
    }
    return QLatin1Char('"') + text() + QLatin1Char('"');
}

} // namespace platform
