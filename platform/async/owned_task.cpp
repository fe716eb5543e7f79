#include "platform/async/owned_task.h"

namespace platform {

namespace detail {

void continueOwned(std::coroutine_handle<OwnedPromise> owned) noexcept {
    // Copied first: the frame, and its promise with it, may be gone after resume().
    auto scope = owned.promise().scope;
    if (!scope || scope->cancelled()) {
        owned.destroy();
        return;
    }
    CancelScope::Activation active(scope);
    owned.resume();
}

} // namespace detail

void spawnFor(QObject* owner, OwnedTask task, Logger& logger, QString what) {
    const auto handle = std::exchange(task._handle, nullptr);
    if (!handle) {
        return;
    }
    if (!owner) {
        handle.destroy();
        return;
    }
    auto& promise = handle.promise();
    promise.logger = &logger;
    promise.what = std::move(what);
    promise.scope = CancelScope::make();
    // The scope, not a QPointer, says whether the owner lives: a widget emits destroyed()
    // while a QPointer to it is still set.
    promise.ownerGone =
        QObject::connect(owner, &QObject::destroyed, [scope = promise.scope] { scope->cancel(); });
    detail::continueOwned(handle);
}

} // namespace platform
