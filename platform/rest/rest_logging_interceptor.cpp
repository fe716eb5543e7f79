// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/json_parse_error.h"
#include "platform/json/json_text.h"

#include "platform/rest/rest_logging_interceptor.h"

#include "platform/rest/rest_error.h"

namespace platform {

namespace {

constexpr qsizetype maxLoggedBody = 4096;

bool isSecretKey(const std::string& key) {
    const QString k = QString::fromStdString(key).toLower();
    static const char* const parts[] = {"password", "token", "secret", "cookie", "captcha"};
    for (const char* part : parts) {
        if (k.contains(QLatin1String(part))) {
            return true;
        }
    }
    return k == QStringLiteral("hash") || k == QStringLiteral("authorization");
}

// Where an address ends. Inside a JSON string the text is the address itself; in free text a
// quote or bracket also ends it.
bool endsAddress(QChar c, bool freeText) {
    return c.isSpace() || (freeText && (c == QLatin1Char('"') || c == QLatin1Char('\'') ||
                                        c == QLatin1Char('<') || c == QLatin1Char('>')));
}

bool endsAuthority(QChar c, bool freeText) {
    return c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#') ||
           endsAddress(c, freeText);
}

// A broker address's user information ends at its last "@" (its password may hold "/", "?"
// or "#"), as the broker client reads it.
bool isBrokerScheme(const QString& text, qsizetype separator) {
    qsizetype start = separator;
    while (start > 0 && text.at(start - 1).isLetter()) {
        --start;
    }
    const QString scheme = text.mid(start, separator - start).toLower();
    return scheme == QLatin1String("amqp") || scheme == QLatin1String("amqps");
}

// "user:password" written without "@host" cannot be a host and a port: a second ":", or a
// "port" that is not digits.
bool looksLikeUserInfo(QStringView authority) {
    if (authority.startsWith(QLatin1Char('['))) {
        return false;
    }
    const qsizetype colon = authority.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        return false;
    }
    const QStringView port = authority.mid(colon + 1);
    if (port.contains(QLatin1Char(':'))) {
        return true;
    }
    for (const QChar c : port) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return true;
        }
    }
    return false;
}

QString maskUserInfo(const QString& text, bool freeText) {
    static const QString separator = QStringLiteral("://");
    qsizetype from = text.indexOf(separator);
    if (from < 0) {
        return text;
    }
    QString out;
    qsizetype copied = 0;
    while (from >= 0) {
        const qsizetype authority = from + separator.size();
        const bool broker = isBrokerScheme(text, from);
        qsizetype end = authority;
        qsizetype authorityEnd = -1;
        qsizetype lastAt = -1;
        while (end < text.size() && !endsAddress(text.at(end), freeText)) {
            if (authorityEnd < 0 && endsAuthority(text.at(end), freeText)) {
                authorityEnd = end;
                if (!broker) {
                    break;
                }
            }
            if (text.at(end) == QLatin1Char('@')) {
                lastAt = end;
            }
            ++end;
        }
        if (authorityEnd < 0) {
            authorityEnd = end;
        }
        if (lastAt >= 0) {
            out += QStringView(text).mid(copied, authority - copied);
            out += QStringLiteral("***");
            copied = lastAt;
        } else if (looksLikeUserInfo(QStringView(text).mid(authority, authorityEnd - authority))) {
            out += QStringView(text).mid(copied, authority - copied);
            out += QStringLiteral("***");
            copied = authorityEnd;
        }
        from = text.indexOf(separator, end);
    }
    out += QStringView(text).mid(copied);
    return out;
}

void maskSecrets(nlohmann::ordered_json& json) {
    if (json.is_object()) {
        for (auto it = json.begin(); it != json.end(); ++it) {
            if (isSecretKey(it.key()) && !it.value().is_null()) {
                it.value() = "***";
            } else {
                maskSecrets(it.value());
            }
        }
    } else if (json.is_array()) {
        for (auto& element : json) {
            maskSecrets(element);
        }
    } else if (json.is_string()) {
        const auto& text = json.get_ref<const std::string&>();
        if (text.find("://") != std::string::npos) {
            json = maskUserInfo(QString::fromStdString(text), false).toStdString();
        }
    }
}

} // namespace

QString maskUrlUserInfo(const QString& text) {
    return maskUserInfo(text, true);
}

bool RestLoggingInterceptor::isSecretHeader(const QByteArray& name) {
    return RestHeaders::sameName(name, "Authorization") ||
           RestHeaders::sameName(name, "Proxy-Authorization") || RestHeaders::sameName(name, "Cookie") ||
           RestHeaders::sameName(name, "Set-Cookie");
}

QString RestLoggingInterceptor::loggableBody(const QString& text) {
    QString out;
    try {
        // Bounded nesting: the masking below walks the value recursively.
        auto json = parseJson(text);
        maskSecrets(json);
        out = dumpJsonText(json);
    } catch (const JsonTooDeepError& e) {
        return QStringLiteral("(body not logged: %1)").arg(QString::fromStdString(e.reason()));
    } catch (const JsonParseError&) {
        out = text;
    }
    // Before cutting: a cut address would keep part of its user info.
    out = maskUrlUserInfo(out);
    if (out.size() > maxLoggedBody) {
        out = out.left(maxLoggedBody) + QStringLiteral("... (%1 characters in all)").arg(out.size());
    }
    return out;
}

void RestLoggingInterceptor::write(const QString& line) const {
    _log->log(_level, maskUrlUserInfo(line));
}

QString RestLoggingInterceptor::urlWithoutQuery(const QUrl& url) {
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

RestRequest RestLoggingInterceptor::onRequest(RestRequest request) const {
    const QString method = QString::fromLatin1(httpMethodName(request.method));
    QString where;
    try {
        where = urlWithoutQuery(request.url());
    } catch (const RestError&) {
        where = request.describe().section(QLatin1Char(' '), 1);
    }
    write(QStringLiteral("--> %1 %2").arg(method, where));
    for (const auto& [name, value] : request.headers.entries()) {
        if (!isSecretHeader(name)) {
            write(QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value));
        }
    }
    if (request.hasBody()) {
        write(QStringLiteral("--> END %1 (%2-byte body)").arg(method).arg(request.encodedBody().size()));
    } else {
        write(QStringLiteral("--> END %1").arg(method));
    }
    return request;
}

RestResponse RestLoggingInterceptor::onResponse(RestResponse response) const {
    const QString method = QString::fromLatin1(httpMethodName(response.request.method));
    write(QStringLiteral("<-- %1 %2").arg(response.status).arg(urlWithoutQuery(response.url)));
    for (const auto& [name, value] : response.headers.entries()) {
        if (!isSecretHeader(name)) {
            write(QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value));
        }
    }
    if (!response.request.sensitive && !response.text.isEmpty()) {
        write(loggableBody(response.text));
    }
    if (response.body.isEmpty()) {
        write(QStringLiteral("<-- END %1").arg(method));
    } else {
        write(QStringLiteral("<-- END %1 (%2-byte body)").arg(method).arg(response.body.size()));
    }
    return response;
}

RequestInterceptor RestLoggingInterceptor::requestInterceptor() const {
    return [self = *this](RestRequest request) { return self.onRequest(std::move(request)); };
}

ResponseInterceptor RestLoggingInterceptor::responseInterceptor() const {
    return [self = *this](RestResponse response) { return self.onResponse(std::move(response)); };
}

} // namespace platform
