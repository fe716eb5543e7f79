#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace host {

// Whether a server's certificate chain (its own certificate first, then what it sent
// along) leads to `authority` and to nothing else, is valid now, is meant for a TLS
// server and names `host` (a host name or an IP address). The system's authorities play
// no part: this decides only what the one extra authority vouches for.
bool chainLeadsToAuthority(const QList<QSslCertificate>& chain, const QSslCertificate& authority,
                           const QString& host);

} // namespace host
