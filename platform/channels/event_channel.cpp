/*
 * Forwards to the hub under the channel's name, holding it weakly, so that once the hub is gone
 * listening gives an inactive subscription and setting a handler does nothing.
 */
#include "platform/channels/event_channel.h"

#include "platform/channels/channel_hub.h"
#include "platform/channels/plugin_registrar.h"

#include <utility>

namespace platform {

EventChannel::EventChannel(QString name, const PluginRegistrar& registrar)
    : _name(std::move(name)), _hub(registrar.hub()) {}

EventSubscription EventChannel::listen(EventCallback onEvent, ErrorCallback onError) const {
    const auto hub = _hub.lock();
    if (!hub) {
        return {};
    }
    // May start the stream, so onListen can run before the caller has its subscription.
    const std::uint64_t id = hub->addListener(_name, std::move(onEvent), std::move(onError));
    return EventSubscription(_hub, _name, id);
}

void EventChannel::setStreamHandler(StreamHandler handler) const {
    if (const auto hub = _hub.lock()) {
        hub->setStreamHandler(_name, std::move(handler));
    }
}

} // namespace platform
