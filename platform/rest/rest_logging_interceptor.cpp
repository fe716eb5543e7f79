// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/json_parse_error.h"
#include "platform/json/json_text.h"

#include "platform/rest/rest_logging_interceptor.h"

#include "platform/rest/rest_error.h"

#include <utility>
#include <vector>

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

// Writes an answer's JSON as it is parsed, compact, values under secret keys and the user info
// of addresses masked, and stops once enough is written: only the start of a large answer is
// logged, so the rest is never parsed. Addresses never span two pieces of the written text, so
// each piece is masked on its own.
class LoggedJsonWriter final : public nlohmann::json_sax<Json> {
public:
    QString out;
    bool full = false;    // stopped: more than the logged length written
    bool tooDeep = false; // stopped: nested deeper than a walk may go
    bool notJson = false; // stopped: the text is no JSON

    bool null() override { return scalar("null", true); }
    bool boolean(bool value) override { return scalar(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override { return scalar(dumpJson(Json(value))); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(dumpJson(Json(value))); }
    bool number_float(number_float_t value, const string_t&) override {
        return scalar(dumpJson(Json(value)));
    }
    bool string(string_t& value) override {
        if (_skip > 0 || _secret) {
            return scalar({});
        }
        if (value.find("://") != std::string::npos) {
            return scalar(dumpJson(Json(maskUserInfo(QString::fromStdString(value), false).toStdString())));
        }
        return scalar(dumpJson(Json(value)));
    }
    bool binary(binary_t&) override { return scalar("null"); }
    bool start_object(std::size_t) override { return open('{'); }
    bool key(string_t& name) override {
        if (_skip > 0) {
            return true;
        }
        _secret = isSecretKey(name);
        const bool first = std::exchange(_levels.back().first, false);
        return write((first ? std::string() : std::string(",")) + dumpJson(Json(name)) + ":");
    }
    bool end_object() override { return close('}'); }
    bool start_array(std::size_t) override { return open('['); }
    bool end_array() override { return close(']'); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        notJson = true;
        return false;
    }

private:
    struct Level {
        bool array;
        bool first = true;
    };

    // A value in an array follows a comma; one in an object follows its key.
    std::string separated(std::string text) {
        if (!_levels.empty() && _levels.back().array && !std::exchange(_levels.back().first, false)) {
            return "," + text;
        }
        return text;
    }

    // A secret's value is written as "***", whatever it holds; a null stays null.
    bool scalar(const std::string& text, bool isNull = false) {
        if (_skip > 0) {
            return true;
        }
        const bool secret = std::exchange(_secret, false);
        return write(separated(secret && !isNull ? std::string(R"("***")") : text));
    }

    bool open(char bracket) {
        if (++_depth > maxJsonNesting) {
            tooDeep = true;
            return false;
        }
        if (_skip > 0) {
            ++_skip;
            return true;
        }
        if (std::exchange(_secret, false)) {
            _skip = 1;
            return write(separated(R"("***")"));
        }
        const std::string text = separated(std::string(1, bracket));
        _levels.push_back({bracket == '['});
        return write(text);
    }

    bool close(char bracket) {
        --_depth;
        if (_skip > 0) {
            --_skip;
            return true;
        }
        _levels.pop_back();
        return write(std::string(1, bracket));
    }

    bool write(const std::string& text) {
        out += maskUserInfo(QString::fromStdString(text), true);
        full = out.size() > maxLoggedBody;
        return !full;
    }

    std::vector<Level> _levels;
    int _depth = 0;
    int _skip = 0; // nesting inside a secret's value, which is not written
    bool _secret = false;
};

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
    LoggedJsonWriter writer;
    // Read as UTF-16 in place: only the part that is written is ever converted.
    const auto* begin = reinterpret_cast<const char16_t*>(text.utf16());
    Json::sax_parse(begin, begin + text.size(), &writer);
    if (writer.tooDeep) {
        const JsonTooDeepError refused(maxJsonNesting);
        return QStringLiteral("(body not logged: %1)").arg(QString::fromStdString(refused.reason()));
    }
    // Text that is no JSON is masked whole before the cut: a cut address would keep part of its
    // user info.
    QString out = writer.notJson ? maskUrlUserInfo(text) : writer.out;
    if (writer.full || out.size() > maxLoggedBody) {
        out = out.left(maxLoggedBody) + QStringLiteral("... (%1 characters in all)").arg(text.size());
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
