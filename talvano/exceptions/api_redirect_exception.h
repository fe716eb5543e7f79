#pragma once

#include "talvano/exceptions/api_exception.h"

namespace talvano {

// The PBX answered 307; the endpoint has already been switched to the new host.
class ApiRedirectException : public ApiException {
public:
    const char* kindName() const noexcept override { return "ApiRedirectException"; }
};

} // namespace talvano
