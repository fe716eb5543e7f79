#pragma once

#include "platform/channels/method_outcome.h"
#include "platform/channels/platform_error.h"
#include "platform/channels/stream_handler.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace platform {

// The channel tables of one plug-in registrar: method handlers and event
// streams by channel name. Only the registrar creates it; channels, sinks and
// subscriptions hold it weakly, so they outlive it harmlessly. UI thread only.
class ChannelHub : public std::enable_shared_from_this<ChannelHub> {
public:
    using MethodHandler = std::function<QCoro::Task<MethodOutcome>(nlohmann::ordered_json arguments)>;
    using EventCallback = std::function<void(const nlohmann::ordered_json& event)>;
    using ErrorCallback = std::function<void(const PlatformError& error)>;
    using Event = std::variant<nlohmann::ordered_json, PlatformError>;

    ChannelHub() = default;
    ChannelHub(const ChannelHub&) = delete;
    ChannelHub& operator=(const ChannelHub&) = delete;

    void setMethodHandler(const QString& channel, const QString& method, MethodHandler handler);
    void removeMethodHandlers(const QString& channel);
    MethodHandler methodHandler(const QString& channel, const QString& method) const;

    void setStreamHandler(const QString& channel, StreamHandler handler);
    std::uint64_t addListener(const QString& channel, EventCallback onEvent, ErrorCallback onError);
    void removeListener(const QString& channel, std::uint64_t id);
    bool hasListener(const QString& channel, std::uint64_t id) const;

    void push(const QString& channel, std::uint64_t generation, Event event);
    bool isSinkActive(const QString& channel, std::uint64_t generation) const;

private:
    struct Listener {
        EventCallback onEvent;
        ErrorCallback onError;
    };
    struct Stream {
        StreamHandler handler;
        std::map<std::uint64_t, Listener> listeners;
        // Nonzero while the plug-in side is listening: the generation of the live sink.
        std::uint64_t generation = 0;
    };

    void activate(const QString& channel);
    void deactivate(const QString& channel);
    void deliver(const QString& channel, const std::vector<std::uint64_t>& ids, const Event& event);
    void forgetIfUnused(const QString& channel);

    std::map<QString, std::map<QString, MethodHandler>> _methods;
    std::map<QString, Stream> _streams;
    std::uint64_t _nextListenerId = 1;
    std::uint64_t _nextGeneration = 1;
};

} // namespace platform
