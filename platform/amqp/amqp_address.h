#pragma once

#include <QString>

#include <optional>

namespace platform {

// A broker address "amqp[s]://[user:password@]host[:port][/virtual-host]", read by hand:
// the user information ends at the last "@" and the user name at its first ":", so a
// password may hold ":", "@", "/" or "#". Only the scheme and host are lower-cased; user,
// password and virtual host are percent-decoded and otherwise kept as written.
struct AmqpAddress {
    bool tls = false; // amqps
    QString host;
    int port = 0;
    QString virtualHost = QStringLiteral("/");
    QString path; // as written after the host ("" or "/..."), without query or fragment
    // Both or neither: without user information the caller's default account is used.
    std::optional<QString> user;
    std::optional<QString> password;

    static constexpr int defaultPort = 5672;
    static constexpr int defaultTlsPort = 5671;

    bool operator==(const AmqpAddress&) const = default;

    // None when the text is not such an address.
    static std::optional<AmqpAddress> parse(const QString& text);

    // What a log may show: scheme, host, port and path, never the user information.
    QString loggable() const;
};

// The address for a log line: the parsed address without user information, or a fixed
// text when it cannot be parsed (its credentials may be anywhere in it then).
QString loggableAmqpAddress(const QString& text);

} // namespace platform
