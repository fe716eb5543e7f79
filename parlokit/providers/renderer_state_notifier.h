#pragma once

#include "parlokit/bindings/client.h"
#include "parlokit/models/renderer_state.h"

#include "platform/channels/plugin_registrar.h"
#include "platform/state/ref.h"
#include "platform/state/state_notifier.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <vector>

namespace parlokit {

// Shows and hides one renderer through the video-texture plug-in. Shows and hides of the
// renderer run one after the other in the order they were asked for; one that fails
// still lets the next one run. UI thread only.
class RendererStateNotifier : public platform::StateNotifier<RendererState> {
public:
    // Needs the engine client (LateInitializationError before it exists).
    RendererStateNotifier(platform::Ref& ref, QString rendererId);
    ~RendererStateNotifier() override;

    const QString& rendererId() const { return _rendererId; }

    // Asks the plug-in for the renderer's texture and ends showing it.
    QCoro::Task<void> startShowing();
    // Lets the plug-in forget the renderer's texture and ends hidden.
    QCoro::Task<void> stopShowing();
    // Showing with the engine's current size and frame rate of the renderer and the texture.
    void updateRendererConf(int64_t textureId);

    // Whether a show or hide is running or waiting.
    bool busy() const { return !_last->done; }

private:
    // Waits for the show or hide before it, then shows or hides.
    QCoro::Task<void> queuedShowOrHide(bool show);

    // Completed once the operation that installed it has ended, whatever its outcome.
    struct Completion {
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
        void complete();
    };
    // Holds no ownership: a temporary with a shared pointer inside co_await is destroyed twice by GCC 12.
    struct Wait {
        Completion* completion;
        bool await_ready() const noexcept { return completion->done; }
        void await_suspend(std::coroutine_handle<> h) { completion->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    struct Finish {
        std::shared_ptr<Completion> completion;
        ~Finish() { completion->complete(); }
    };

    platform::Ref& _ref;
    QString _rendererId;
    Client* _client;
    std::shared_ptr<Completion> _last;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace parlokit
