#pragma once

#include <QString>

#include <optional>

namespace talvano {

// The user and host of a SIP address as a peer sends it.
struct SipAddress {
    QString user;
    QString host; // without port

    bool operator==(const SipAddress&) const = default;
};

// The address's own user and host: "sip:user@host", or one name-addr ("Name" <sip:user@host>,
// with or without a display name, port, parameters). Nothing for anything else: a control
// character or line break anywhere, a quote left open, more than one <…>, a missing user or host.
// The display name is never read, so it cannot stand in for the address.
std::optional<SipAddress> sipAddressOf(const QString& address);

// Whether a SIP address names exactly `user` at `host` (the host compared without letter case).
bool sipPeerIs(const QString& address, const QString& user, const QString& host);

} // namespace talvano
