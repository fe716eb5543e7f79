/*
 * Keeps the cookies of answers and picks those that go with a later request. store() parses
 * Set-Cookie values into entries keyed by host, name and path, where a newer cookie replaces the
 * older one. cookiesFor() filters the entries by host, scheme, time and path, and cookieHeader()
 * joins its result into one value. Reading only skips lapsed entries; they stay in _cookies until
 * store() meets the same key again or clear() runs.
 */
#include "platform/rest/cookie_jar.h"

#include "platform/rest/rest_response.h"

#include <QNetworkCookie>

#include <algorithm>

namespace platform {

namespace {

// Path for a cookie that names none: the origin's path up to its last slash. "/a/b" gives "/a",
// while "/a" and an empty path (slash is 0 and -1) give "/".
QString defaultPath(const QUrl& origin) {
    const QString path = origin.path();
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool pathMatches(const QString& cookiePath, const QString& requestPath) {
    const QString path = requestPath.isEmpty() ? QStringLiteral("/") : requestPath;
    if (path == cookiePath) {
        return true;
    }
    if (!path.startsWith(cookiePath)) {
        return false;
    }
    // A plain prefix is not enough: "/a" must match "/a/b" but not "/ab". Equal paths returned
    // above, so path is longer than cookiePath here and at() stays in range.
    return cookiePath.endsWith(QLatin1Char('/')) || path.at(cookiePath.size()) == QLatin1Char('/');
}

// CR, LF, NUL and the other control bytes would end or split the Cookie header we send back.
bool hasControlByte(const QByteArray& bytes, bool tabAllowed) {
    return std::any_of(bytes.begin(), bytes.end(), [tabAllowed](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && !(tabAllowed && byte == '\t')) || byte == 0x7F;
    });
}

} // namespace

void CookieJar::store(const QUrl& origin, const QList<QByteArray>& setCookieValues) {
    const QString host = origin.host().toLower();
    if (host.isEmpty()) {
        return;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QByteArray& header : setCookieValues) {
        // The parser would split such a value at a line break into several cookies.
        if (hasControlByte(header, true)) {
            continue;
        }
        for (const QNetworkCookie& cookie : QNetworkCookie::parseCookies(header)) {
            // The check of the whole header lets tabs through; a name or value that holds one is
            // dropped here.
            if (cookie.name().isEmpty() || hasControlByte(cookie.name(), false) ||
                hasControlByte(cookie.value(), false)) {
                continue;
            }
            // A Path that is absent or does not start with a slash falls back to the origin's. A
            // session cookie gets an invalid date, which the expiry tests here and in cookiesFor()
            // take as no end.
            Entry entry{host,
                        cookie.name(),
                        cookie.value(),
                        cookie.path().isEmpty() || !cookie.path().startsWith(QLatin1Char('/'))
                            ? defaultPath(origin)
                            : cookie.path(),
                        cookie.isSecure(),
                        cookie.isSessionCookie() ? QDateTime() : cookie.expirationDate().toUTC()};
            auto same = std::find_if(_cookies.begin(), _cookies.end(), [&](const Entry& e) {
                return e.host == entry.host && e.name == entry.name && e.path == entry.path;
            });
            const bool expired = entry.expires.isValid() && entry.expires <= now;
            // A server deletes a cookie by sending it again with a past date, so an expired one
            // erases its twin and is not added. Overwriting in place keeps the first position and
            // with it the order of cookiesFor().
            if (same != _cookies.end()) {
                if (expired) {
                    _cookies.erase(same);
                } else {
                    *same = entry;
                }
            } else if (!expired) {
                _cookies.push_back(entry);
            }
        }
    }
}

void CookieJar::storeFrom(const RestResponse& response) {
    store(response.url, response.setCookies());
}

std::vector<std::pair<QByteArray, QByteArray>> CookieJar::cookiesFor(const QUrl& url) const {
    std::vector<std::pair<QByteArray, QByteArray>> out;
    const QString host = url.host().toLower();
    const bool https = url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto& e : _cookies) {
        if (e.host != host || (e.secure && !https) || (e.expires.isValid() && e.expires <= now) ||
            !pathMatches(e.path, url.path())) {
            continue;
        }
        out.emplace_back(e.name, e.value);
    }
    return out;
}

QByteArray CookieJar::cookieHeader(const QUrl& url) const {
    QByteArray out;
    for (const auto& [name, value] : cookiesFor(url)) {
        if (!out.isEmpty()) {
            out += "; ";
        }
        out += name + '=' + value;
    }
    return out;
}

} // namespace platform
