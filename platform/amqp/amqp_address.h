#pragma once

#include <QString>

#include <optional>

namespace platform {

// A broker address "amqp[s]://[user:password@]host[:port][/virtual-host]", read by hand:
// the user information ends at the last "@" and the user name at its first ":", so a
// password may hold ":", "@", "/" or "#". The whole text is lower-cased first, password
// included: the PBX's broker accounts are made for the address in that form. User,
// password and virtual host are then percent-decoded.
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

    // None when the text is not such an address; `why` then says what is wrong in words of
    // its own, never quoting the text (its credentials may be anywhere in it).
    static std::optional<AmqpAddress> parse(const QString& text, QString* why = nullptr);

    // What a log may show: scheme, host, port and path, never the user information.
    QString loggable() const;
};

// The address for a log line: the parsed address without user information, or a fixed
// text when it cannot be parsed.
QString loggableAmqpAddress(const QString& text);

} // namespace platform
