/*
 * Shows and hides a renderer by registering its texture with the plug-in, one operation at a time.
 * Each operation installs its own Completion as _last and waits for the one it replaced, which
 * forms a chain in call order. Ending an operation, even by an exception, completes its link and
 * resumes the next.
 */
#include "parlokit/providers/renderer_state_notifier.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/binding_trace.h"
#include "parlokit/providers/parlokit_channel.h"
#include "parlokit/providers/video_providers.h"

namespace parlokit {

void RendererStateNotifier::Completion::complete() {
    if (done) {
        return;
    }
    // Set before resuming, so that code run by a waiter already sees this operation as ended. The
    // waiters are moved to a local vector first, so the loop does not walk a list that could
    // change.
    done = true;
    // The next operation resumes here and runs up to its first wait for the plug-in.
    std::vector<std::coroutine_handle<>> resumed;
    resumed.swap(waiters);
    for (auto h : resumed) {
        h.resume();
    }
}

RendererStateNotifier::RendererStateNotifier(platform::Ref& ref, QString rendererId)
    : StateNotifier(RendererState::hidden()), _ref(ref), _rendererId(std::move(rendererId)),
      _client(&AppClientController::client()), _last(std::make_shared<Completion>()) {
    // The first link starts out completed: the first operation runs without waiting and busy() is
    // false until then.
    _last->done = true;
}

RendererStateNotifier::~RendererStateNotifier() {
    *_alive = false;
}

QCoro::Task<void> RendererStateNotifier::startShowing() {
    bindingTrace(QStringLiteral("VideoRefNotifier: startShowing ") + _rendererId);
    return queuedShowOrHide(true);
}

QCoro::Task<void> RendererStateNotifier::stopShowing() {
    bindingTrace(QStringLiteral("VideoRefNotifier: stopShowing ") + _rendererId);
    return queuedShowOrHide(false);
}

QCoro::Task<void> RendererStateNotifier::queuedShowOrHide(bool show) {
    // Queued behind every show or hide asked for before this one.
    auto previous = std::exchange(_last, std::make_shared<Completion>());
    // Runs at every exit of the coroutine, including the early return and a throw from the plug-in
    // call.
    Finish finish{_last};
    std::weak_ptr<bool> alive = _alive;
    co_await Wait{previous.get()};
    // The notifier may have been destroyed during any wait, so its members are touched only after
    // this test. A stale operation returns, and its Finish still releases the next one.
    if (alive.expired()) {
        co_return;
    }
    setState(RendererState::loading());
    platform::MethodChannel channel = parlokitChannel(_ref.read(pluginRegistrarProvider));
    if (show) {
        auto registering = rendererRegisterTexture(std::move(channel), _rendererId);
        const int64_t textureId = co_await std::move(registering);
        if (!alive.expired()) {
            updateRendererConf(textureId);
        }
    } else {
        auto unregistering = rendererUnregisterTexture(std::move(channel), _rendererId);
        co_await std::move(unregistering);
        if (!alive.expired()) {
            setState(RendererState::hidden());
        }
    }
}

// The size and frame rate are read at the time of the call, which for a show is after the texture
// was registered.
void RendererStateNotifier::updateRendererConf(int64_t textureId) {
    const RendererConfiguration conf = _client->getRendererConf(_rendererId);
    setState(RendererState::showing(conf.width, conf.height, conf.fps, textureId));
}

} // namespace parlokit
