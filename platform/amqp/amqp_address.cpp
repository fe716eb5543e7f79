#include "platform/amqp/amqp_address.h"

#include <QRegularExpression>

namespace platform {

namespace {

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// %XX sequences become their bytes (UTF-8); a "%" that starts none stays as written,
// so a raw password with a percent sign still signs in.
QString percentDecoded(const QString& text) {
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '%' && i + 2 < utf8.size()) {
            const int high = hexValue(QLatin1Char(utf8[i + 1]));
            const int low = hexValue(QLatin1Char(utf8[i + 2]));
            if (high >= 0 && low >= 0) {
                bytes.append(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.append(utf8[i]);
    }
    return QString::fromUtf8(bytes);
}

} // namespace

std::optional<AmqpAddress> AmqpAddress::parse(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype schemeEnd = trimmed.indexOf(QStringLiteral("://"));
    if (schemeEnd <= 0) {
        return std::nullopt;
    }
    const QString scheme = trimmed.left(schemeEnd).toLower();
    AmqpAddress address;
    if (scheme == QLatin1String("amqps")) {
        address.tls = true;
    } else if (scheme != QLatin1String("amqp")) {
        return std::nullopt;
    }
    QString rest = trimmed.mid(schemeEnd + 3);
    if (const qsizetype at = rest.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userInfo = rest.left(at);
        rest = rest.mid(at + 1);
        if (const qsizetype colon = userInfo.indexOf(QLatin1Char(':')); colon >= 0) {
            address.user = percentDecoded(userInfo.left(colon));
            address.password = percentDecoded(userInfo.mid(colon + 1));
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
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return std::nullopt;
        }
        host = hostPort.mid(1, close - 1);
        const QString after = hostPort.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':'))) {
                return std::nullopt;
            }
            portText = after.mid(1);
        }
    } else if (const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        host = hostPort.left(colon);
        portText = hostPort.mid(colon + 1);
    }
    if (host.isEmpty() || host.contains(QLatin1Char(' '))) {
        return std::nullopt;
    }
    address.host = host.toLower();
    if (portText.isEmpty()) {
        address.port = address.tls ? defaultTlsPort : defaultPort;
    } else {
        bool ok = false;
        const int port = portText.toInt(&ok);
        if (!ok || port < 1 || port > 65535 || portText.startsWith(QLatin1Char('+'))) {
            return std::nullopt;
        }
        address.port = port;
    }
    // The virtual host is the first path segment; "/" when there is none.
    const QString segment = address.path.mid(1).section(QLatin1Char('/'), 0, 0);
    if (!segment.isEmpty()) {
        address.virtualHost = percentDecoded(segment);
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
