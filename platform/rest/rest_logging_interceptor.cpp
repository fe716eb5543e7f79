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

// Where an address's authority ends. Inside a JSON string the text is the address itself; in free
// text a quote or bracket also ends it.
bool endsAuthority(QChar c, bool freeText) {
    if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#') || c.isSpace()) {
        return true;
    }
    return freeText && (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('<') ||
                        c == QLatin1Char('>'));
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
        qsizetype end = authority;
        qsizetype lastAt = -1;
        while (end < text.size() && !endsAuthority(text.at(end), freeText)) {
            if (text.at(end) == QLatin1Char('@')) {
                lastAt = end;
            }
            ++end;
        }
        if (lastAt >= 0) {
            out += QStringView(text).mid(copied, authority - copied);
            out += QStringLiteral("***");
            copied = lastAt;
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
