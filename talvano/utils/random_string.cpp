/*
 * Draws 16 random bytes one at a time and encodes them as ASCII text, which ends in "==".
 */
#include "talvano/utils/random_string.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace talvano {

QString randomString() {
    QByteArray bytes(16, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(QRandomGenerator::system()->bounded(255));
    }
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

} // namespace talvano
