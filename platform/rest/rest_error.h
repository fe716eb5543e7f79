#pragma once

#include <QString>

#include <stdexcept>

namespace platform {

enum class RestErrorKind {
    invalidRequest, // no usable URL, unsupported scheme
    network,        // connection refused, reset, name not found, ...
    timeout,        // no progress within the client's time-out
    tls,            // the peer's certificate was refused or the handshake failed
    cancelled,      // the client went away while the request was running
    decoding,       // the body is not valid in its charset, not JSON, or not of the expected shape
    noDecoder,      // no reader is registered for the requested type
};

// A failure of the REST run time itself (not an HTTP status). Its text names
// the method and path at most; never a query, header or body.
class RestError : public std::runtime_error {
public:
    RestError(RestErrorKind kind, const QString& message);

    RestErrorKind kind() const { return _kind; }

private:
    RestErrorKind _kind;
};

} // namespace platform
