#pragma once

#include "platform/channels/event_subscription.h"
#include "platform/channels/platform_error.h"
#include "platform/channels/stream_handler.h"
#include "platform/json/json_instances.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform {

class ChannelHub;
class PluginRegistrar;

// A named event channel of one application instance; a cheap handle like
// MethodChannel. The plug-in side sets a stream handler; the application
// listens. All listeners of a channel share one plug-in stream, started with
// the first listener and cancelled after the last. Events and errors reach,
// from the event loop, the listeners present when they were pushed. Listening
// to a channel nobody serves delivers nothing until a handler is set.
class EventChannel {
public:
    using EventCallback = std::function<void(const nlohmann::ordered_json& event)>;
    using ErrorCallback = std::function<void(const PlatformError& error)>;

    EventChannel(QString name, const PluginRegistrar& registrar);

    const QString& name() const noexcept { return _name; }

    [[nodiscard]] EventSubscription listen(EventCallback onEvent, ErrorCallback onError = {}) const;

    // Plug-in side. Replacing the handler cancels the old stream and, while
    // there are listeners, starts the new one; an empty handler removes it.
    void setStreamHandler(StreamHandler handler) const;

private:
    QString _name;
    std::weak_ptr<ChannelHub> _hub;
};

} // namespace platform
