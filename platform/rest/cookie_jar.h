#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>
#include <vector>

namespace platform {

struct RestResponse;

// Cookies kept per host that set them: a cookie goes back only to the very host
// of the answer that carried it (its Domain attribute is not widened), only to
// paths below its Path, only over https when it is Secure, and not after it
// expires. Memory only.
class CookieJar {
public:
    // Parses Set-Cookie values of an answer from `origin`. A value with a control byte (CR, LF,
    // NUL, ...) is dropped whole: it could inject header lines when sent back.
    void store(const QUrl& origin, const QList<QByteArray>& setCookieValues);
    void storeFrom(const RestResponse& response);

    // name=value pairs for a request to `url`, in the order they were first set.
    std::vector<std::pair<QByteArray, QByteArray>> cookiesFor(const QUrl& url) const;
    // The Cookie header value ("a=1; b=2"), empty when there is none.
    QByteArray cookieHeader(const QUrl& url) const;

    void clear() { _cookies.clear(); }
    bool isEmpty() const { return _cookies.empty(); }

private:
    struct Entry {
        QString host;
        QByteArray name;
        QByteArray value;
        QString path;
        bool secure = false;
        QDateTime expires; // invalid: until the jar is cleared
    };
    std::vector<Entry> _cookies;
};

} // namespace platform
