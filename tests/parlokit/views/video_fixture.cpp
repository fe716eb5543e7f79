/*
 * Sets up video tests in which the texture calls of a real plug-in pass through a recording relay
 * before the plug-in answers them. SetUp registers the plug-in first, then installs the relay for
 * the two texture methods, and builds the provider container on the same registrar. The relay logs
 * the call, may wait, passes it to the plug-in and logs the reply, so tests can check the order in
 * channelEvents.
 */
#include "video_fixture.h"

#include "parlokit/bindings/app_client_controller.h"

#include <QTest>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace videotest {

void VideoStateTest::SetUp() {
    EngineStateTest::SetUp();
    plugin = host::ParlokitPlugin::registerWithRegistrar(registrar);
    const auto channel = registrar.methodChannel(QStringLiteral("parlokit"));
    for (const QString& method :
         {QStringLiteral("RendererRegisterTexture"), QStringLiteral("RendererUnregisterTexture")}) {
        // The member alive is read when a call arrives and turned into a weak_ptr, so a waiting
        // relay does not prolong the flag's life.
        channel.setMethodHandler(method, [this, method](nlohmann::ordered_json argument) {
            return relay(this, alive, method, std::move(argument));
        });
    }
    container = std::make_unique<platform::ProviderContainer>(
        log, timers,
        std::vector<platform::Override>{parlokit::pluginRegistrarProvider.overrideWithValue(
            static_cast<const platform::PluginRegistrar*>(&registrar))});
    videoListener = [this]() -> parlokit::VideoNotifier& {
        return container->notifier(parlokit::appVideoStateProvider);
    };
}

// Parameters, not captures: the coroutine outlives the handler's call.
QCoro::Task<platform::MethodOutcome> VideoStateTest::relay(VideoStateTest* self, std::weak_ptr<bool> alive,
                                                           QString method,
                                                           nlohmann::ordered_json argument) {
    const QString id = QString::fromStdString(argument.get<std::string>());
    self->channelEvents.push_back({QStringLiteral("call"), method, id});
    if (self->replyDelayMs > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(self->replyDelayMs);
        co_await timer;
    }
    // After the wait, self may dangle, so the flag has to be tested before self is touched; the
    // plugin test covers the time between plugin.reset() and the fixture's destruction.
    if (alive.expired() || !self->plugin) {
        co_return platform::MethodOutcome::notImplemented(); // the test is over
    }
    platform::MethodOutcome outcome = self->plugin->handleMethodCall(method, argument);
    self->channelEvents.push_back({QStringLiteral("reply"), method, id});
    // The plug-in has already registered the texture here, so just its answer is swapped for text,
    // not the effect of the call.
    if (self->registerRepliesText && method == QStringLiteral("RendererRegisterTexture")) {
        co_return platform::MethodOutcome::success("17");
    }
    co_return outcome;
}

void VideoStateTest::TearDown() {
    EngineStateTest::TearDown();
    plugin.reset();
    // Releases the engine posted to the UI thread.
    QTest::qWait(20);
}

QStringList VideoStateTest::engineRenderers() {
    return parlokit::AppClientController::client().renderers();
}

void VideoStateTest::startDecoding(const QString& id, int width, int height) {
    const auto reply = command({{"cmd", "startDecoding"},
                                {"rendererId", id.toStdString()},
                                {"width", width},
                                {"height", height},
                                {"mixer", false}});
    // A missing "ok" counts as a failure. ASSERT leaves just this helper, so the calling test
    // carries on after a failed command.
    ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
}

void VideoStateTest::stopDecoding(const QString& id) {
    const auto reply = command({{"cmd", "stopDecoding"}, {"rendererId", id.toStdString()}});
    ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
}

bool VideoStateTest::waitFor(const std::function<bool()>& done) {
    return advanceUntil(done, 3000);
}

} // namespace videotest
