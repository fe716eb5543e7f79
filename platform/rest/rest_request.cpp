#include "platform/rest/rest_request.h"

#include "platform/rest/rest_error.h"

namespace platform {

namespace {

QByteArray encodeComponent(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

QByteArray encodePairs(const std::vector<RestParameter>& pairs, bool skipEmpty) {
    QByteArray out;
    for (const auto& p : pairs) {
        if (!p.value || (skipEmpty && p.value->isEmpty())) {
            continue;
        }
        if (!out.isEmpty()) {
            out += '&';
        }
        out += encodeComponent(p.name);
        out += '=';
        out += encodeComponent(*p.value);
    }
    return out;
}

bool isHex(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Percent-encodes a path but keeps its %XX escapes (Qt always encodes "%" itself).
QByteArray keepEscapes(const QString& path) {
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i] == QLatin1Char('%') && i + 2 < path.size() && isHex(path[i + 1]) && isHex(path[i + 2])) {
            out += QUrl::toPercentEncoding(path.mid(from, i - from), QByteArrayLiteral("/"));
            out += path.mid(i, 3).toLatin1();
            i += 2;
            from = i + 1;
        }
    }
    out += QUrl::toPercentEncoding(path.mid(from), QByteArrayLiteral("/"));
    return out;
}

} // namespace

QByteArray RestRequest::encodedQuery() const {
    return encodePairs(query, true);
}

QUrl RestRequest::url() const {
    const QUrl base(baseUrl, QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    if (baseUrl.trimmed().isEmpty() || !base.isValid() || base.host().isEmpty() ||
        (scheme != QStringLiteral("https") && scheme != QStringLiteral("http"))) {
        throw RestError(RestErrorKind::invalidRequest,
                        QStringLiteral("%1: no usable base URL").arg(describe()));
    }
    QByteArray encoded = base.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    QString relative = path;
    if (!relative.isEmpty() && !relative.startsWith(QLatin1Char('/'))) {
        relative.prepend(QLatin1Char('/'));
    }
    encoded +=
        pathEncoded ? keepEscapes(relative) : QUrl::toPercentEncoding(relative, QByteArrayLiteral("/"));
    const QByteArray q = encodedQuery();
    if (!q.isEmpty()) {
        encoded += '?';
        encoded += q;
    }
    QUrl full = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!full.isValid()) {
        throw RestError(RestErrorKind::invalidRequest, QStringLiteral("%1: invalid URL").arg(describe()));
    }
    return full;
}

QString RestRequest::pathSegment(const QString& text) {
    if (text.isEmpty() || text == QLatin1String(".") || text == QLatin1String("..")) {
        throw RestError(RestErrorKind::invalidRequest, QStringLiteral("not a usable path segment"));
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QByteArray RestRequest::encodedBody() const {
    if (const auto* form = std::get_if<RestFormBody>(&body)) {
        return encodePairs(form->fields, false);
    }
    if (const auto* json = std::get_if<RestJsonBody>(&body)) {
        try {
            return QByteArray::fromStdString(
                json->value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict));
        } catch (const nlohmann::ordered_json::exception&) {
            throw RestError(RestErrorKind::invalidRequest,
                            QStringLiteral("%1: JSON body holds text that is not UTF-8").arg(describe()));
        }
    }
    return {};
}

QByteArray RestRequest::bodyContentType() const {
    if (std::holds_alternative<RestFormBody>(body)) {
        return QByteArrayLiteral("application/x-www-form-urlencoded");
    }
    if (std::holds_alternative<RestJsonBody>(body)) {
        return QByteArrayLiteral("application/json");
    }
    return {};
}

QString RestRequest::describe() const {
    QString p = path;
    if (!p.isEmpty() && !p.startsWith(QLatin1Char('/'))) {
        p.prepend(QLatin1Char('/'));
    }
    const QUrl base(baseUrl);
    const QString basePath = base.isValid() ? base.path() : QString();
    QString full = basePath;
    if (full.endsWith(QLatin1Char('/'))) {
        full.chop(1);
    }
    full += p;
    return QString::fromLatin1(httpMethodName(method)) + QLatin1Char(' ') +
           (full.isEmpty() ? QStringLiteral("/") : full);
}

} // namespace platform
