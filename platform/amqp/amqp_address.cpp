#include "platform/amqp/amqp_address.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace platform {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// %XX sequences become their bytes, which must be UTF-8; a "%" that starts none stays as
// written, so a raw password with a percent sign still signs in. None for bytes that are
// not UTF-8 (they would reach the broker as replacement characters) or that hold a NUL
// (the client library would cut the text there).
std::optional<QString> percentDecoded(const QString& text) {
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '%' && i + 2 < utf8.size()) {
            const int high = hexValue(utf8[i + 1]);
            const int low = hexValue(utf8[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.append(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.append(utf8[i]);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError() || decoded.contains(QChar(u'\0'))) {
        return std::nullopt;
    }
    return decoded;
}

// A host name or address as the client library resolves it: anything that could make it
// read a different host than the one logged is refused.
bool isUsableHost(const QString& host) {
    if (host.isEmpty()) {
        return false;
    }
    for (const QChar c : host) {
        if (isControl(c) || c == QLatin1Char(' ') || c == QLatin1Char('%') || c == QLatin1Char('\\')) {
            return false;
        }
    }
    return true;
}

std::optional<int> portOf(const QString& text) {
    if (text.isEmpty() || text.size() > 5) {
        return std::nullopt;
    }
    int port = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
        port = port * 10 + (c.unicode() - '0');
    }
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

std::optional<AmqpAddress> refused(QString* why, const char* reason) {
    if (why) {
        *why = QString::fromLatin1(reason);
    }
    return std::nullopt;
}

} // namespace

std::optional<AmqpAddress> AmqpAddress::parse(const QString& text, QString* why) {
    const QString trimmed = text.trimmed().toLower();
    for (const QChar c : trimmed) {
        if (isControl(c)) {
            return refused(why, "the address holds a control character");
        }
    }
    const qsizetype schemeEnd = trimmed.indexOf(QStringLiteral("://"));
    if (schemeEnd <= 0) {
        return refused(why, "not an amqp:// or amqps:// address");
    }
    const QString scheme = trimmed.left(schemeEnd);
    AmqpAddress address;
    if (scheme == QLatin1String("amqps")) {
        address.tls = true;
    } else if (scheme != QLatin1String("amqp")) {
        return refused(why, "not an amqp:// or amqps:// address");
    }
    QString rest = trimmed.mid(schemeEnd + 3);
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString userInfo = rest.left(at);
        rest = rest.mid(at + 1);
        if (const qsizetype colon = userInfo.indexOf(QLatin1Char(':')); colon >= 0) {
            address.user = percentDecoded(userInfo.left(colon));
            address.password = percentDecoded(userInfo.mid(colon + 1));
            if (!address.user || !address.password) {
                return refused(why,
                               "the user name or password is not UTF-8 text once decoded, or holds a NUL");
            }
        }
    }
    // After the user information, "?" and "#" end the address part that matters here.
    if (const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[?#]"))); end >= 0) {
        rest.truncate(end);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString hostPort = slash >= 0 ? rest.left(slash) : rest;
    address.path = slash >= 0 ? rest.mid(slash) : QString();

    QString host = hostPort;
    QString portText;
    bool hasPort = false;
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return refused(why, "the host's \"[\" is not closed");
        }
        host = hostPort.mid(1, close - 1);
        static const QRegularExpression ipv6(QStringLiteral("^[0-9a-f:.]+$"));
        if (!ipv6.match(host).hasMatch()) {
            return refused(why, "the host in \"[...]\" is not an IPv6 address");
        }
        const QString after = hostPort.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':'))) {
                return refused(why, "the host's \"]\" is followed by something other than a port");
            }
            portText = after.mid(1);
            hasPort = true;
        }
    } else if (const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        host = hostPort.left(colon);
        portText = hostPort.mid(colon + 1);
        hasPort = true;
    }
    if (host.isEmpty()) {
        return refused(why, "the address has no host");
    }
    // Unbracketed, a ":" in the host would be part of a password whose "@host" is missing.
    if (!isUsableHost(host) || (!hostPort.startsWith(QLatin1Char('[')) && host.contains(QLatin1Char(':')))) {
        return refused(why, "the host holds a space, a control character, \":\", \"%\" or \"\\\"");
    }
    address.host = host;
    if (!hasPort) {
        address.port = address.tls ? defaultTlsPort : defaultPort;
    } else if (const auto port = portOf(portText)) {
        address.port = *port;
    } else if (at < 0) {
        // "amqp://user:password" must not be taken for a host and a port (nor be logged as one).
        return refused(why, "the port is not a number from 1 to 65535, or the user information has no "
                            "\"@host\" after it");
    } else {
        return refused(why, "the port is not a number from 1 to 65535");
    }
    // The virtual host is the first path segment; "/" when there is none.
    const QString segment = address.path.mid(1).section(QLatin1Char('/'), 0, 0);
    if (!segment.isEmpty()) {
        const auto virtualHost = percentDecoded(segment);
        if (!virtualHost) {
            return refused(why, "the virtual host is not UTF-8 text once decoded, or holds a NUL");
        }
        address.virtualHost = *virtualHost;
    }
    return address;
}

QString AmqpAddress::loggable() const {
    const QString shownHost =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return (tls ? QStringLiteral("amqps://") : QStringLiteral("amqp://")) + shownHost + QLatin1Char(':') +
           QString::number(port) + path;
}

QString loggableAmqpAddress(const QString& text) {
    if (const auto address = AmqpAddress::parse(text)) {
        return address->loggable();
    }
    return QStringLiteral("(not a broker address)");
}

} // namespace platform
