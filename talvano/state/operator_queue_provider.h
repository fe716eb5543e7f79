#pragma once

#include "platform/state/state.h"

namespace talvano {

// The length of the operator's ACD queue shown in the home menu. Nothing in this
// application learns the queue, so it stays 0.
inline const platform::StateProvider<int> operatorQueueProvider{"operatorQueueProvider",
                                                                [](platform::Ref&) { return 0; }};

} // namespace talvano
