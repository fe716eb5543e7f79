#pragma once

#include "talvano/exceptions/api_exception.h"

namespace talvano {

// The authentication service answered with a status other than 200.
class ApiReturnedZendraException : public ApiException {
public:
    explicit ApiReturnedZendraException(int code) : code(code) {}
    const char* kindName() const noexcept override { return "ApiReturnedZendraException"; }

    int code;
};

} // namespace talvano
