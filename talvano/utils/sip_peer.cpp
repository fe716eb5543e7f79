#include "talvano/utils/sip_peer.h"

namespace talvano {

bool sipPeerIs(const QString& address, const QString& user, const QString& host) {
    QString rest = address;
    const qsizetype scheme = rest.indexOf(QLatin1String("sip:"), 0, Qt::CaseInsensitive);
    const qsizetype secure = rest.indexOf(QLatin1String("sips:"), 0, Qt::CaseInsensitive);
    if (secure >= 0 && (scheme < 0 || secure < scheme)) {
        rest = rest.mid(secure + 5);
    } else if (scheme >= 0) {
        rest = rest.mid(scheme + 4);
    }
    for (const QChar end : {QLatin1Char('>'), QLatin1Char(';'), QLatin1Char('?')}) {
        const qsizetype at = rest.indexOf(end);
        if (at >= 0) {
            rest.truncate(at);
        }
    }
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    if (at <= 0) {
        return false;
    }
    QString peerHost = rest.mid(at + 1);
    if (const qsizetype port = peerHost.indexOf(QLatin1Char(':')); port >= 0) {
        peerHost.truncate(port);
    }
    return rest.left(at) == user && !host.isEmpty() && peerHost.compare(host, Qt::CaseInsensitive) == 0;
}

} // namespace talvano
