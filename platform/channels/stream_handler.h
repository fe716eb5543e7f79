#pragma once

#include "platform/channels/event_sink.h"

#include <functional>

namespace platform {

// The plug-in side of an event channel. onListen runs when the first listener
// arrives and hands over the sink to push into; onCancel runs when the last
// listener has gone, after which that sink drops whatever it is given.
struct StreamHandler {
    std::function<void(EventSink sink)> onListen;
    std::function<void()> onCancel;
};

} // namespace platform
