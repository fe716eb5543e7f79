#pragma once

#include "talvano/exceptions/app_exception.h"

namespace talvano {

// Any failure inside the request executor that is not an answer of a peer:
// network, time-out, decoding, an empty body, a missing user id. Not an ApiException.
class RequestInternalError : public AppException {
public:
    const char* kindName() const noexcept override { return "RequestInternalError"; }
};

} // namespace talvano
