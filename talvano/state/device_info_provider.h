#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"

#include <QString>

namespace talvano {

// The "fingerprint" of the sign-in and token-refresh requests: always empty.
inline const platform::Provider<QString> deviceInfoProvider{"deviceInfoProvider",
                                                            [](platform::Ref&) { return QString(); }};

} // namespace talvano
