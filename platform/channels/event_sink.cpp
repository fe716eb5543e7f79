/*
 * Wraps each event or error in the hub's variant and pushes it with the generation the sink was
 * created with; the hub compares that number with the live stream's and drops what does not match.
 */
#include "platform/channels/event_sink.h"

#include "platform/channels/channel_hub.h"

#include <utility>

namespace platform {

EventSink::EventSink(std::weak_ptr<ChannelHub> hub, QString channel, std::uint64_t generation)
    : _hub(std::move(hub)), _channel(std::move(channel)), _generation(generation) {}

void EventSink::success(nlohmann::ordered_json event) const {
    if (auto hub = _hub.lock()) {
        hub->push(_channel, _generation, ChannelHub::Event{std::move(event)});
    }
}

void EventSink::error(PlatformError error) const {
    if (auto hub = _hub.lock()) {
        hub->push(_channel, _generation, ChannelHub::Event{std::move(error)});
    }
}

void EventSink::error(QString code, QString message, nlohmann::ordered_json details) const {
    error(PlatformError{std::move(code), std::move(message), std::move(details)});
}

// A default-constructed sink has no hub to lock, so it reports false.
bool EventSink::isActive() const {
    auto hub = _hub.lock();
    return hub && hub->isSinkActive(_channel, _generation);
}

} // namespace platform
