/*
 * Turns the bytes of a body into text according to its content type. decode() takes the charset
 * parameter, handles the names of UTF-8 and Latin-1 itself and gives other names to ICU; with no
 * name, or one ICU cannot open, the media type decides. The UTF-8 and ICU paths throw
 * RestError(decoding) on malformed bytes, whereas Latin-1 cannot fail because each byte maps to a
 * character. No state is kept between calls.
 */
#include "platform/rest/rest_charset.h"

#include "platform/rest/rest_error.h"

#include <QList>
#include <QStringDecoder>

#include <unicode/ucnv.h>

#include <memory>

namespace platform {

namespace {

QByteArray mediaTypeOf(const QByteArray& contentType) {
    const int semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}

bool isUtf8Name(const QByteArray& name) {
    return name == "utf-8" || name == "utf8";
}

bool isLatin1Name(const QByteArray& name) {
    return name == "iso-8859-1" || name == "latin1" || name == "latin-1" || name == "iso8859-1" ||
           name == "l1";
}

QString decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The result has to be a QString, not auto: decode() converts lazily, and hasError() would
    // otherwise be asked before a byte is read. Stateless makes a sequence cut off at the end an
    // error as well.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        throw RestError(RestErrorKind::decoding, QStringLiteral("answer body is not valid UTF-8"));
    }
    return text;
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

// nullopt when ICU does not know the charset.
std::optional<QString> decodeWithIcu(const QByteArray& bytes, const QByteArray& charset) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(charset.constData(), &status));
    if (U_FAILURE(status) || !converter) {
        return std::nullopt;
    }
    status = U_ZERO_ERROR;
    // By default ICU puts a substitute character in place of malformed bytes; the STOP callback
    // makes them a failure, which is thrown below.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    if (bytes.isEmpty()) {
        return QString();
    }
    // Every byte gives at most two UTF-16 units in the charsets ICU ships.
    std::u16string buffer(static_cast<std::size_t>(bytes.size()) * 2 + 16, u'\0');
    status = U_ZERO_ERROR;
    // For 3 bytes the buffer has 3 * 2 + 16 = 22 units, so the closing NUL fits too. The returned
    // length does not count it.
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(buffer.data()),
                                         static_cast<int32_t>(buffer.size()), bytes.constData(),
                                         static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) {
        throw RestError(RestErrorKind::decoding,
                        QStringLiteral("answer body is not valid %1").arg(QString::fromLatin1(charset)));
    }
    return QString(reinterpret_cast<const QChar*>(buffer.data()), length);
}

} // namespace

QByteArray RestCharset::charsetOf(const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    // Starting at 1 skips the media type, and the first charset parameter wins: text/html;
    // Charset="UTF-8" gives utf-8.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        const int eq = part.indexOf('=');
        if (eq < 0 || part.left(eq).trimmed().toLower() != "charset") {
            continue;
        }
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
            value = value.mid(1, value.size() - 2);
        }
        return value.toLower();
    }
    return {};
}

bool RestCharset::isJson(const QByteArray& contentType) {
    const QByteArray media = mediaTypeOf(contentType);
    return media == "application/json" || media.endsWith("+json");
}

QString RestCharset::decode(const QByteArray& bytes, const QByteArray& contentType) {
    const QByteArray charset = charsetOf(contentType);
    const bool json = isJson(contentType);
    if (charset.isEmpty()) {
        return json ? decodeUtf8(bytes) : QString::fromLatin1(bytes);
    }
    if (isUtf8Name(charset)) {
        return decodeUtf8(bytes);
    }
    if (isLatin1Name(charset)) {
        return QString::fromLatin1(bytes);
    }
    if (auto text = decodeWithIcu(bytes, charset)) {
        return *text;
    }
    return json ? decodeUtf8(bytes) : QString::fromLatin1(bytes);
}

} // namespace platform
