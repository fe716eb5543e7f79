/*
 * Ends one build's ties to its container. While the Ref is live, clean-up callbacks, subscriptions
 * and watched elements collect in it; dispose() releases them in that order, once. The core is
 * held weakly, so a Ref does not prolong its container's life.
 */
#include "platform/state/ref.h"

#include "platform/async/spawn.h"

#include <QString>

namespace platform {

// The owner is a plain pointer that dispose() uses again, so it must outlive that call.
Ref::Ref(std::weak_ptr<detail::ProviderCore> core, detail::ElementBase* owner)
    : _core(std::move(core)), _owner(owner) {}

Ref::~Ref() {
    dispose();
}

std::shared_ptr<detail::ProviderCore> Ref::core() const {
    if (_disposed) {
        throw ProviderError("the Ref of a disposed provider was used");
    }
    auto core = _core.lock();
    if (!core) {
        throw ProviderError("a Ref was used after its container was disposed");
    }
    return core;
}

void Ref::onDispose(std::function<void()> callback) {
    if (_disposed) {
        throw ProviderError("onDispose on the Ref of a disposed provider");
    }
    _onDispose.push_back(std::move(callback));
}

TimerFactory& Ref::timers() const {
    return core()->timers;
}

Logger& Ref::logger() const {
    return core()->logger;
}

void Ref::dispose() {
    if (_disposed) {
        return;
    }
    // Set before the callbacks run: a nested dispose() returns at once, and a callback that calls
    // read() or onDispose() gets a ProviderError.
    _disposed = true;
    const auto core = _core.lock();
    auto callbacks = std::move(_onDispose);
    _onDispose.clear();
    for (auto& callback : callbacks) {
        if (core) {
            guarded(core->logger, QStringLiteral("onDispose of ") + QString::fromStdString(_owner->name()),
                    callback);
        } else {
            // The destructor also comes through here, and an exception leaving it would terminate
            // the program.
            try {
                callback();
            } catch (...) {
                // The container and its log are gone.
            }
        }
    }
    _subscriptions.clear();
    auto watched = std::move(_watched);
    _watched.clear();
    for (const auto& weak : watched) {
        if (const auto dependency = weak.lock()) {
            dependency->removeDependent(_owner);
        }
    }
}

} // namespace platform
