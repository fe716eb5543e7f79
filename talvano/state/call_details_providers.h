#pragma once

#include "platform/state/state.h"
#include "talvano/state/call_details.h"

#include <QDateTime>
#include <QString>

#include <utility>
#include <vector>

namespace talvano {

// The far end of each call id the application knows; unknown ("???") for an id nobody wrote.
inline const platform::StateProviderFamily<CallDetails, QString> callDetailsProvider{
    "callDetailsProvider", [](platform::Ref&, const QString&) { return CallDetails::unknown(); }};

// The calls placed since start, in the order placed: local time of placement and details.
using LastCallDetails = std::vector<std::pair<QDateTime, CallDetails>>;
inline const platform::StateProvider<LastCallDetails> lastCallDetailsProvider{
    "lastCallDetailsProvider", [](platform::Ref&) { return LastCallDetails{}; }};

} // namespace talvano

PLATFORM_STATE_EXTERN(talvano::CallDetails);
