#pragma once

#include "talvano/exceptions/error_data.h"

#include <QList>
#include <QString>

namespace talvano {

// The errors an answer reports for one request field.
struct FieldErrors {
    QString field;
    QList<ErrorData> errors;

    bool operator==(const FieldErrors&) const = default;
};

} // namespace talvano
