#pragma once

#include "talvano/exceptions/api_exception.h"

namespace talvano {

// A PBX answer other than 200 whose body holds no usable "errors" object.
class ApiReturnedCodeException : public ApiException {
public:
    explicit ApiReturnedCodeException(int code) : code(code) {}
    const char* kindName() const noexcept override { return "ApiReturnedCodeException"; }

    int code;
};

} // namespace talvano
