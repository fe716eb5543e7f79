#pragma once

#include "platform/json/json_instances.h"
#include "platform/rest/http_method.h"
#include "platform/rest/rest_headers.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <variant>
#include <vector>

namespace platform {

// One query parameter or form field; an absent value leaves it out.
struct RestParameter {
    QString name;
    std::optional<QString> value;

    bool operator==(const RestParameter&) const = default;
};

// application/x-www-form-urlencoded, fields in this order.
struct RestFormBody {
    std::vector<RestParameter> fields;

    bool operator==(const RestFormBody&) const = default;
};

// application/json, written with every key (absent values as null).
struct RestJsonBody {
    nlohmann::ordered_json value;

    bool operator==(const RestJsonBody&) const = default;
};

using RestBody = std::variant<std::monostate, RestFormBody, RestJsonBody>;

// What to send. The base URL may stay empty until an interceptor supplies it;
// the path is literal text (the run time percent-encodes it).
struct RestRequest {
    HttpMethod method = HttpMethod::get;
    QString baseUrl;
    QString path;
    std::vector<RestParameter> query;
    RestHeaders headers;
    RestBody body;
    // Marks requests whose bodies (both ways) must never be logged.
    bool sensitive = false;
    // The path is already percent-encoded: it holds a segment made by pathSegment(),
    // whose "/", "?" or "#" must stay part of that segment.
    bool pathEncoded = false;

    // One path segment, percent-encoded, for a path with pathEncoded set. Throws
    // RestError(invalidRequest) for "", "." and "..", which no encoding keeps from
    // being read as a move in the path.
    static QString pathSegment(const QString& text);

    // Base URL + path + query. Query parameters without a value or with an empty
    // value are left out; names and values are percent-encoded as UTF-8 with only
    // the unreserved characters kept, so "+" goes as %2B and a space as %20.
    // Throws RestError(invalidRequest) when there is no usable http(s) URL.
    QUrl url() const;
    QByteArray encodedQuery() const;

    // The body bytes and their content type (empty for no body).
    QByteArray encodedBody() const;
    QByteArray bodyContentType() const;
    bool hasBody() const { return !std::holds_alternative<std::monostate>(body); }

    // Method and path only, for log lines and error texts.
    QString describe() const;

    bool operator==(const RestRequest&) const = default;
};

} // namespace platform
