/*
 * Stores method handlers by channel and method, and joins each event channel's single stream
 * handler to its listeners. A stream becomes active once it has both a listener and an onListen,
 * and then gets a fresh generation number; losing the last listener or replacing the handler sets
 * it back to 0. Sinks pass their generation to push(), which drops events of ended streams and
 * queues the others on the event loop for deliver(). Plug-in and listener callbacks may reenter
 * the hub, so map entries are looked up again after one has run.
 */
#include "platform/channels/channel_hub.h"

#include <QTimer>
#include <QtGlobal>

#include <exception>
#include <utility>

namespace platform {

void ChannelHub::setMethodHandler(const QString& channel, const QString& method, MethodHandler handler) {
    if (handler) {
        _methods[channel][method] = std::move(handler);
        return;
    }
    auto found = _methods.find(channel);
    if (found == _methods.end()) {
        return;
    }
    found->second.erase(method);
    // The channel's own entry goes with its last method, so no empty inner map stays behind.
    if (found->second.empty()) {
        _methods.erase(found);
    }
}

void ChannelHub::removeMethodHandlers(const QString& channel) {
    _methods.erase(channel);
}

// Returns a copy, so a call in progress keeps its handler even if the table changes meanwhile.
ChannelHub::MethodHandler ChannelHub::methodHandler(const QString& channel, const QString& method) const {
    const auto found = _methods.find(channel);
    if (found == _methods.end()) {
        return {};
    }
    const auto handler = found->second.find(method);
    return handler == found->second.end() ? MethodHandler{} : handler->second;
}

void ChannelHub::setStreamHandler(const QString& channel, StreamHandler handler) {
    // Must come before the assignment, so that the old handler's onCancel is the one that runs.
    deactivate(channel);
    _streams[channel].handler = std::move(handler);
    activate(channel);
    // Drops the entry that operator[] has just created when an empty handler is set on an unused
    // channel.
    forgetIfUnused(channel);
}

std::uint64_t ChannelHub::addListener(const QString& channel, EventCallback onEvent, ErrorCallback onError) {
    const std::uint64_t id = _nextListenerId++;
    _streams[channel].listeners.emplace(id, Listener{std::move(onEvent), std::move(onError)});
    // The listener is stored first, so an event that onListen pushes at once already finds it. For
    // later listeners the stream is active and this does nothing.
    activate(channel);
    return id;
}

void ChannelHub::removeListener(const QString& channel, std::uint64_t id) {
    const auto found = _streams.find(channel);
    // An id that was already removed ends here, so a repeated removal cannot cancel the stream
    // again.
    if (found == _streams.end() || found->second.listeners.erase(id) == 0) {
        return;
    }
    if (found->second.listeners.empty()) {
        deactivate(channel);
    }
    forgetIfUnused(channel);
}

bool ChannelHub::hasListener(const QString& channel, std::uint64_t id) const {
    const auto found = _streams.find(channel);
    return found != _streams.end() && found->second.listeners.count(id) != 0;
}

void ChannelHub::push(const QString& channel, std::uint64_t generation, Event event) {
    const auto found = _streams.find(channel);
    // Zero is tested separately because an idle stream also has generation 0 and would match.
    if (found == _streams.end() || generation == 0 || found->second.generation != generation) {
        return;
    }
    // Records who is listening now. If 1 and 2 listen at the push, then 2 leaves and 3 joins
    // before delivery, only 1 gets the event.
    std::vector<std::uint64_t> ids;
    ids.reserve(found->second.listeners.size());
    for (const auto& entry : found->second.listeners) {
        ids.push_back(entry.first);
    }
    // A listener may drop the registrar while the delivery runs: hold the hub till it ends.
    QTimer::singleShot(0, [weak = weak_from_this(), channel, ids = std::move(ids), event = std::move(event)] {
        if (const auto hub = weak.lock()) {
            hub->deliver(channel, ids, event);
        }
    });
}

bool ChannelHub::isSinkActive(const QString& channel, std::uint64_t generation) const {
    const auto found = _streams.find(channel);
    return found != _streams.end() && generation != 0 && found->second.generation == generation;
}

void ChannelHub::activate(const QString& channel) {
    const auto found = _streams.find(channel);
    if (found == _streams.end()) {
        return;
    }
    Stream& stream = found->second;
    if (stream.generation != 0 || stream.listeners.empty() || !stream.handler.onListen) {
        return;
    }
    // Set before onListen runs, so its events pass push() and a nested activate() returns early. A
    // stream restarted after generation 1 gets a higher number, which shuts out sinks still
    // holding 1.
    stream.generation = _nextGeneration++;
    // Copied because onListen may replace the handler while it is running.
    const auto onListen = stream.handler.onListen;
    EventSink sink(weak_from_this(), channel, stream.generation);
    // A failure leaves the generation set, which lets the error event through push(); onListen is
    // not tried again until the stream has been deactivated.
    try {
        onListen(sink);
    } catch (const std::exception& e) {
        // The listeners learn that the stream could not start.
        sink.error(QStringLiteral("error"), QString::fromUtf8(e.what()));
    } catch (...) {
        sink.error(QStringLiteral("error"), QStringLiteral("the stream could not be started"));
    }
}

void ChannelHub::deactivate(const QString& channel) {
    const auto found = _streams.find(channel);
    if (found == _streams.end() || found->second.generation == 0) {
        return;
    }
    // Cleared before onCancel, so events pushed from it are dropped and a nested deactivate() does
    // nothing.
    found->second.generation = 0;
    const auto onCancel = found->second.handler.onCancel;
    if (!onCancel) {
        return;
    }
    // Exceptions stop here because removeListener() can be reached from EventSubscription's
    // destructor, and setStreamHandler() still has to install the new handler.
    try {
        onCancel();
    } catch (const std::exception& e) {
        qWarning("event channel %s: cancelling failed: %s", qUtf8Printable(channel), e.what());
    } catch (...) {
        qWarning("event channel %s: cancelling failed", qUtf8Printable(channel));
    }
}

void ChannelHub::deliver(const QString& channel, const std::vector<std::uint64_t>& ids, const Event& event) {
    for (const std::uint64_t id : ids) {
        // Looked up again for each listener: a callback may cancel others or itself.
        const auto found = _streams.find(channel);
        if (found == _streams.end()) {
            return;
        }
        const auto listener = found->second.listeners.find(id);
        if (listener == found->second.listeners.end()) {
            continue;
        }
        // A copy, since the callback may cancel its own subscription and erase this map node.
        const Listener callbacks = listener->second;
        // Caught per listener, so one that throws does not keep the event from the next.
        try {
            if (const auto* value = std::get_if<nlohmann::ordered_json>(&event)) {
                if (callbacks.onEvent) {
                    callbacks.onEvent(*value);
                }
            } else if (callbacks.onError) {
                callbacks.onError(std::get<PlatformError>(event));
            }
        } catch (const std::exception& e) {
            qWarning("event channel %s: listener failed: %s", qUtf8Printable(channel), e.what());
        } catch (...) {
            qWarning("event channel %s: listener failed", qUtf8Printable(channel));
        }
    }
}

void ChannelHub::forgetIfUnused(const QString& channel) {
    const auto found = _streams.find(channel);
    // A handler with only onCancel also keeps the entry, even though such a stream is never
    // activated.
    if (found != _streams.end() && found->second.listeners.empty() && !found->second.handler.onListen &&
        !found->second.handler.onCancel) {
        _streams.erase(found);
    }
}

} // namespace platform
