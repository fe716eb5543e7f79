/*
 * Turns the engine's decoding and capture callbacks into shared state. A start adds or resizes a
 * renderer, marks the matching call and announces the id, while a stop hides the renderer, waits,
 * and only then removes it. That wait lets a start arrive in the middle of a stop, so _stopping
 * and _restarted hold it back until the removal is over.
 */
#include "parlokit/providers/video_ref_notifier.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/binding_trace.h"
#include "parlokit/bindings/video_controller.h"
#include "parlokit/providers/call_providers.h"
#include "parlokit/providers/video_providers.h"

#include "platform/async/spawn.h"

#include <QStringList>

namespace parlokit {

namespace {

AppVideoState initialVideoState() {
    AppVideoState state;
    state.videoInput = VideoController::getDefaultDevice();
    return state;
}

} // namespace

VideoRefNotifier::VideoRefNotifier(platform::Ref& ref)
    : StateNotifier(AppVideoState{}), _ref(ref), _client(&AppClientController::client()),
      _decodingStartedStream(ref.logger(), QStringLiteral("decoding started")) {
    // The default device is read here and not in the base initialiser, because bases are built
    // before members: by now _client has been set, so the engine client exists.
    setState(initialVideoState());
}

VideoRefNotifier::~VideoRefNotifier() {
    *_alive = false;
}

void VideoRefNotifier::startCapture(const QString& device) {
    _ref.notifier(isVideoDeviceCapturingProvider, device).setState(true);
}

void VideoRefNotifier::stopCapture(const QString& device) {
    _ref.notifier(isVideoDeviceCapturingProvider, device).setState(false);
}

void VideoRefNotifier::decodingStarted(const QString& rendererId, const QString&, int width, int height,
                                       bool) {
    // The engine is told the callback went well whatever happens here.
    platform::guarded(_ref.logger(), QStringLiteral("decodingStarted"),
                      [&] { startDecoding(rendererId, width, height); });
}

void VideoRefNotifier::startDecoding(const QString& id, int width, int height) {
    if (_stopping.count(id)) {
        // Its removal still waits for the plug-in: the renderer is made anew after it.
        _restarted[id] = Size{width, height};
        return;
    }
    // A known id is only resized. For a new one the size is clamped at zero before the cast, since
    // -1 would otherwise become 4294967295.
    if (_client->renderers().contains(id)) {
        const RendererState renderer = _ref.read(rendererControllerProvider, id);
        _client->updateRendererDims(id, width, height);
        // A renderer that is already showing is given its own texture id again after the resize;
        // one that is not showing has no texture to pass on.
        if (const RendererState::Showing* showing = renderer.showingValue()) {
            _ref.notifier(rendererControllerProvider, id).updateRendererConf(showing->textureId);
        }
    } else if (_client->addRenderer(id, static_cast<uint32_t>(std::max(width, 0)),
                                    static_cast<uint32_t>(std::max(height, 0)))) {
        AppVideoState next = state();
        next.renderers = _client->renderers();
        setState(std::move(next));
    }
    bindingTrace(QStringLiteral("VideoRefNotifier: decoding started for ") + id + QLatin1Char(' ') +
                 QString::number(width) + QLatin1Char('x') + QString::number(height) +
                 QStringLiteral(", [current renderers: [") + state().renderers.join(QStringLiteral(", ")) +
                 QStringLiteral("]]"));
    // Not every renderer belongs to a call, and the call's notifier throws for an id that no
    // account lists, so the id is looked up among the active calls first.
    if (_ref.read(appCallStateProvider).activeCalls.contains(id)) {
        _ref.notifier(callControllerProvider, id).changeVideoReceivingState(true);
    }
    _decodingStartedStream.add(id);
}

void VideoRefNotifier::decodingStopped(const QString& rendererId, const QString&, bool) {
    platform::spawn(stopDecoding(rendererId), _ref.logger(), QStringLiteral("decodingStopped"));
}

// The id is taken by value because the coroutine outlives the callback that passed it. QCoro tasks
// run at once up to their first suspension, so the id is already in _stopping when decodingStopped
// returns.
QCoro::Task<void> VideoRefNotifier::stopDecoding(QString id) {
    // A count and not a flag, since stops of one id can overlap: with two waiting, the first to
    // finish leaves 1 and starts are still held back, and the second erases the entry.
    ++_stopping[id];
    // The notifier may be destroyed during the wait. Its shared pointer goes with it, so this weak
    // one expires, and no member may be touched after the co_await until that was checked.
    std::weak_ptr<bool> alive = _alive;
    // A failed hide does not keep the renderer.
    QString failure;
    try {
        auto hiding = _ref.notifier(rendererControllerProvider, id).stopShowing();
        co_await std::move(hiding);
    } catch (...) {
        failure = platform::exceptionText(std::current_exception());
        // Empty text means success further down, so a failure without a message needs some text of
        // its own.
        if (failure.isEmpty()) {
            failure = QStringLiteral("unknown error");
        }
    }
    if (alive.expired()) {
        co_return;
    }
    if (!failure.isEmpty()) {
        bindingTrace(QStringLiteral("VideoRefNotifier: error stopping decoding for ") + id +
                     QStringLiteral(": ") + failure);
    }
    if (--_stopping[id] == 0) {
        _stopping.erase(id);
    }
    // The state is read after the wait, so renderers added meanwhile stay in the list. The id
    // leaves the list before the engine deletes the renderer.
    AppVideoState next = state();
    next.renderers.removeAll(id);
    setState(std::move(next));
    try {
        _client->removeRenderer(id);
    } catch (...) {
        // With the removal failed there is no restart, and a size left here would be picked up by
        // a later stop of the same id.
        _restarted.erase(id);
        throw;
    }
    bindingTrace(QStringLiteral("VideoRefNotifier: decoding stopped for ") + id);
    // Decoding that started again while the renderer went away shows the new video.
    if (!_stopping.count(id)) {
        if (const auto it = _restarted.find(id); it != _restarted.end()) {
            const Size size = it->second;
            _restarted.erase(it);
            startDecoding(id, size.width, size.height);
        }
    }
}

} // namespace parlokit
