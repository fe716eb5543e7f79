#pragma once

#include "platform/state/state.h"

#include <QString>

namespace talvano {

// The "fingerprint" of the sign-in and token-refresh requests: always empty.
extern const platform::Provider<QString> deviceInfoProvider;

} // namespace talvano
