/*
 * Owns one listener id in the hub and gives it up exactly once, with id 0 meaning that nothing is
 * held.
 */
#include "platform/channels/event_subscription.h"

#include "platform/channels/channel_hub.h"

#include <utility>

namespace platform {

EventSubscription::EventSubscription(std::weak_ptr<ChannelHub> hub, QString channel, std::uint64_t id)
    : _hub(std::move(hub)), _channel(std::move(channel)), _id(id) {}

// The source is left with id 0, so its destructor does not remove the listener that has moved
// here.
EventSubscription::EventSubscription(EventSubscription&& other) noexcept
    : _hub(std::move(other._hub)), _channel(std::move(other._channel)), _id(std::exchange(other._id, 0)) {}

EventSubscription& EventSubscription::operator=(EventSubscription&& other) noexcept {
    if (this != &other) {
        cancel();
        _hub = std::move(other._hub);
        _channel = std::move(other._channel);
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

EventSubscription::~EventSubscription() {
    cancel();
}

void EventSubscription::cancel() {
    // Zeroed before the hub is called, because removing the last listener runs onCancel, which may
    // reach this cancel() again.
    const std::uint64_t id = std::exchange(_id, 0);
    if (id == 0) {
        return;
    }
    if (auto hub = _hub.lock()) {
        hub->removeListener(_channel, id);
    }
    _hub.reset();
}

bool EventSubscription::isActive() const {
    auto hub = _hub.lock();
    return _id != 0 && hub && hub->hasListener(_channel, _id);
}

} // namespace platform
