#pragma once

#include "platform/json/json.h"

#include <QString>

namespace talvano {

// The payload of a JSON Web Token: its second dot-separated segment, base64url,
// parsed as a JSON object. Throws std::invalid_argument (never naming the token).
platform::Json jwtPayload(const QString& token);

} // namespace talvano
