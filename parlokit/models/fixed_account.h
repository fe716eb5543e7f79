#pragma once

#include <QString>

namespace parlokit {

// The one engine account the application adds and uses for every call operation.
inline QString fixedAccountId() {
    return QStringLiteral("talvano");
}

} // namespace parlokit
