/*
 * Maps each HttpMethod to its verb in a switch without a default, which lets a compiler warn of an
 * enumerator that has no case, and answers GET for a value outside the enum.
 */
#include "platform/rest/http_method.h"

namespace platform {

QByteArray httpMethodName(HttpMethod method) {
    switch (method) {
    case HttpMethod::get:
        return QByteArrayLiteral("GET");
    case HttpMethod::post:
        return QByteArrayLiteral("POST");
    case HttpMethod::put:
        return QByteArrayLiteral("PUT");
    case HttpMethod::patch:
        return QByteArrayLiteral("PATCH");
    case HttpMethod::del:
        return QByteArrayLiteral("DELETE");
    case HttpMethod::head:
        return QByteArrayLiteral("HEAD");
    }
    return QByteArrayLiteral("GET");
}

} // namespace platform
