#pragma once

#include <QString>

namespace talvano {

// Whether a SIP address ("sip:user@host", with or without a display name, port or
// parameters) names exactly `user` at `host` (the host compared without letter case).
bool sipPeerIs(const QString& address, const QString& user, const QString& host);

} // namespace talvano
