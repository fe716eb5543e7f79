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
    }
}

} // namespace

bool RestLoggingInterceptor::isSecretHeader(const QByteArray& name) {
    return RestHeaders::sameName(name, "Authorization") ||
           RestHeaders::sameName(name, "Proxy-Authorization") || RestHeaders::sameName(name, "Cookie") ||
           RestHeaders::sameName(name, "Set-Cookie");
}

QString RestLoggingInterceptor::loggableBody(const QString& text) {
    QString out;
    try {
        auto json = nlohmann::ordered_json::parse(text.toStdString());
        maskSecrets(json);
        out = QString::fromStdString(
            json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    } catch (const nlohmann::ordered_json::exception&) {
        out = text;
    }
    if (out.size() > maxLoggedBody) {
        out = out.left(maxLoggedBody) + QStringLiteral("... (%1 characters in all)").arg(out.size());
    }
    return out;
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
    _log->log(_level, QStringLiteral("--> %1 %2").arg(method, where));
    for (const auto& [name, value] : request.headers.entries()) {
        if (!isSecretHeader(name)) {
            _log->log(_level, QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value));
        }
    }
    if (request.hasBody()) {
        _log->log(_level,
                  QStringLiteral("--> END %1 (%2-byte body)").arg(method).arg(request.encodedBody().size()));
    } else {
        _log->log(_level, QStringLiteral("--> END %1").arg(method));
    }
    return request;
}

RestResponse RestLoggingInterceptor::onResponse(RestResponse response) const {
    const QString method = QString::fromLatin1(httpMethodName(response.request.method));
    _log->log(_level, QStringLiteral("<-- %1 %2").arg(response.status).arg(urlWithoutQuery(response.url)));
    for (const auto& [name, value] : response.headers.entries()) {
        if (!isSecretHeader(name)) {
            _log->log(_level, QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value));
        }
    }
    if (!response.request.sensitive && !response.text.isEmpty()) {
        _log->log(_level, loggableBody(response.text));
    }
    if (response.body.isEmpty()) {
        _log->log(_level, QStringLiteral("<-- END %1").arg(method));
    } else {
        _log->log(_level, QStringLiteral("<-- END %1 (%2-byte body)").arg(method).arg(response.body.size()));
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
