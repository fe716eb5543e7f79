#pragma once

#include "talvano/exceptions/api_exception.h"
#include "talvano/exceptions/error_data.h"
#include "talvano/exceptions/field_errors.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvano {

// A PBX answer other than 200 with an "errors" object: objects under it are
// errors of a request field, texts are other errors (such as a new captcha image).
class ApiReturnedCodeWithDetailsException : public ApiException {
public:
    // Reads the details from the answer body; throws ApiReturnedCodeException(status)
    // instead when the body is not a JSON object with a usable "errors" object.
    ApiReturnedCodeWithDetailsException(const QString& body, int status);

    const char* kindName() const noexcept override { return "ApiReturnedCodeWithDetailsException"; }

    // The first entry for `field`, compared ignoring case.
    std::optional<FieldErrors> getFieldErrors(const QString& field) const;
    // The first other error whose key is "captcha_image", ignoring case.
    std::optional<ErrorData> getOtherError() const;

    int code;
    QList<FieldErrors> fieldErrors;
    QList<ErrorData> otherErrors;
};

} // namespace talvano
