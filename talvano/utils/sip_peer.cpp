/*
 * Reduces a SIP address to its bare user and host, and compares that pair with an expected one.
 * The whole text is screened for control characters first. Then a display name is stepped over,
 * and the part in angle brackets, or the whole text when there are none, goes to addrSpec. Text
 * that fails a step yields nothing, and sipPeerIs is then false.
 */
#include "talvano/utils/sip_peer.h"

namespace talvano {

namespace {

// Format characters count as well, among them zero-width and bidirectional marks, which do not
// show on screen.
bool hasControl(const QString& text) {
    for (const QChar c : text) {
        // isSpace() covers the line and paragraph separators; a plain space is allowed.
        if (c.category() == QChar::Other_Control || (c.isSpace() && c != QLatin1Char(' ')) ||
            c.category() == QChar::Other_Format) {
            return true;
        }
    }
    return false;
}

// "sip:user@host[:port][;params][?headers]" (or "sips:").
std::optional<SipAddress> addrSpec(QString spec) {
    spec = spec.trimmed();
    qsizetype start = -1;
    if (spec.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive)) {
        start = 4;
    } else if (spec.startsWith(QLatin1String("sips:"), Qt::CaseInsensitive)) {
        start = 5;
    } else {
        return std::nullopt;
    }
    QString rest = spec.mid(start);
    // Parameters and headers are cut before "@" is counted, so an "@" inside them is no second
    // one: "ann@pbx:5060;a=b@c" becomes "ann@pbx:5060".
    for (const QChar end : {QLatin1Char(';'), QLatin1Char('?')}) {
        if (const qsizetype at = rest.indexOf(end); at >= 0) {
            rest.truncate(at);
        }
    }
    for (const QChar bad : {QLatin1Char(' '), QLatin1Char('"'), QLatin1Char('<'), QLatin1Char('>')}) {
        if (rest.contains(bad)) {
            return std::nullopt;
        }
    }
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    if (at <= 0 || rest.indexOf(QLatin1Char('@'), at + 1) >= 0) {
        return std::nullopt;
    }
    QString user = rest.left(at);
    if (const qsizetype password = user.indexOf(QLatin1Char(':')); password >= 0) {
        user.truncate(password);
    }
    QString host = rest.mid(at + 1);
    // An IPv6 host holds colons itself, so it ends at its bracket, not at a colon: "[::1]:5060"
    // gives "[::1]".
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return std::nullopt;
        }
        host.truncate(close + 1);
    } else if (const qsizetype port = host.indexOf(QLatin1Char(':')); port >= 0) {
        host.truncate(port);
    }
    // Cutting the password or port can leave nothing, as in ":pw@pbx" or "ann@:5060".
    if (user.isEmpty() || host.isEmpty()) {
        return std::nullopt;
    }
    return SipAddress{user, host};
}

} // namespace

std::optional<SipAddress> sipAddressOf(const QString& address) {
    // This must come before trimmed(), which would drop a line break at either end unseen.
    if (hasControl(address)) {
        return std::nullopt;
    }
    const QString text = address.trimmed();
    qsizetype open = 0;
    if (text.startsWith(QLatin1Char('"'))) {
        // A quoted display name, with its backslash escapes, up to its closing quote.
        qsizetype i = 1;
        for (; i < text.size() && text[i] != QLatin1Char('"'); ++i) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // name.
            if (text[i] == QLatin1Char('\\')) {
                ++i;
            }
        }
        // Also true when a final backslash has pushed i past the end.
        if (i >= text.size()) {
            return std::nullopt;
        }
        open = text.indexOf(QLatin1Char('<'), i + 1);
        if (open < 0 || !text.mid(i + 1, open - i - 1).trimmed().isEmpty()) {
            return std::nullopt;
        }
    } else {
        open = text.indexOf(QLatin1Char('<'));
        if (open < 0) {
            return addrSpec(text);
        }
        // An unquoted display name is plain words.
        const QString name = text.left(open);
        if (name.contains(QLatin1Char('"')) || name.contains(QLatin1Char('>'))) {
            return std::nullopt;
        }
    }
    const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
    if (close < 0) {
        return std::nullopt;
    }
    // After the one address only its parameters may follow.
    const QString after = text.mid(close + 1);
    if (after.contains(QLatin1Char('<')) || after.contains(QLatin1Char('>')) ||
        after.contains(QLatin1Char('"')) ||
        (!after.trimmed().isEmpty() && !after.trimmed().startsWith(QLatin1Char(';')))) {
        return std::nullopt;
    }
    return addrSpec(text.mid(open + 1, close - open - 1));
}

bool sipPeerIs(const QString& address, const QString& user, const QString& host) {
    const auto peer = sipAddressOf(address);
    // The user must match in letter case too; only the host ignores it.
    return peer && !host.isEmpty() && peer->user == user &&
           peer->host.compare(host, Qt::CaseInsensitive) == 0;
}

} // namespace talvano
