/*
 * Extracts the claims object from a token by splitting it, decoding the middle segment and parsing
 * the result. The first and third segments are counted but not read. Each failed step throws
 * std::invalid_argument with its own message.
 */
#include "talvano/models/jwt_payload.h"

#include "platform/json/json_error.h"
#include "platform/json/json_text.h"

#include <QByteArray>

#include <stdexcept>

namespace talvano {

platform::Json jwtPayload(const QString& token) {
    const QList<QString> segments = token.split(QLatin1Char('.'));
    if (segments.size() != 3 || segments[1].isEmpty()) {
        throw std::invalid_argument("the access token is not a JSON Web Token");
    }
    // Without the abort flag Qt skips invalid characters and decodes the rest.
    const auto decoded = QByteArray::fromBase64Encoding(
        segments[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw std::invalid_argument("the access token's payload is not base64url");
    }
    platform::Json payload;
    // Both JSON exception families become one type, so callers need a single handler.
    try {
        payload = platform::parseJson(decoded.decoded);
    } catch (const platform::JsonError&) {
        throw std::invalid_argument("the access token's payload is not JSON");
    } catch (const platform::Json::exception&) {
        throw std::invalid_argument("the access token's payload is not JSON");
    }
    if (!payload.is_object()) {
        throw std::invalid_argument("the access token's payload is not a JSON object");
    }
    return payload;
}

} // namespace talvano
