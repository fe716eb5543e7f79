#pragma once

#include "talvano/exceptions/api_exception.h"

namespace talvano {

// A request refused because the last token refresh failed.
class TokenRequestException : public ApiException {
public:
    const char* kindName() const noexcept override { return "TokenRequestException"; }
};

} // namespace talvano
