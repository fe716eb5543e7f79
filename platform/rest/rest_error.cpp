#include "platform/rest/rest_error.h"

namespace platform {

RestError::RestError(RestErrorKind kind, const QString& message)
    : std::runtime_error(message.toStdString()), _kind(kind) {}

} // namespace platform
