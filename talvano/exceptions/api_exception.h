#pragma once

#include "talvano/exceptions/app_exception.h"

namespace talvano {

// Base of the kinds that describe an answer of the PBX or the authentication
// service; the request executor passes them through unchanged.
class ApiException : public AppException {
public:
    const char* kindName() const noexcept override { return "ApiException"; }
};

} // namespace talvano
