/*
 * An id without a slash is upper-cased whole, so "opus/48000" and "opus" both give "OPUS".
 */
#include "talvano/models/app_codec.h"

namespace talvano {

QString getCodecName(const QString& id) {
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    return (slash < 0 ? id : id.left(slash)).toUpper();
}

} // namespace talvano
