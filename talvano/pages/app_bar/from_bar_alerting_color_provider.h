#pragma once

#include "platform/state/state.h"

#include <QColor>

namespace talvano {

// The app bar's alerting colour; starts as the design's primary colour. Read by the
// operator icon.
extern const platform::StateProvider<QColor> fromBarAlertingColorProvider;

} // namespace talvano
