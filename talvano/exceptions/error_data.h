#pragma once

#include <QString>

namespace talvano {

// One entry of an error answer: its key and its text.
struct ErrorData {
    QString code;
    QString message;

    bool operator==(const ErrorData&) const = default;
};

} // namespace talvano
