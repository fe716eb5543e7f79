#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Turns answer bodies into text by the charset their content type names.
class RestCharset {
public:
    // The "charset" parameter of a content type, lower-cased; empty when none.
    static QByteArray charsetOf(const QByteArray& contentType);
    // application/json and any "+json" type.
    static bool isJson(const QByteArray& contentType);

    // JSON without a charset (or with one nobody knows) is UTF-8, as JSON on the
    // wire must be; other types without a known charset are Latin-1. Bytes that
    // are not valid in the charset throw RestError(decoding) naming the charset.
    static QString decode(const QByteArray& bytes, const QByteArray& contentType);
};

} // namespace platform
