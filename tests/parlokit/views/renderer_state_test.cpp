// The video state against the engine stand-in and the real video-texture plug-in.
#include "video_fixture.h"

#include "parlokit/bindings/native_errors.h"
#include "parlokit/views/texture_view.h"
#include "parlokit/views/video_surface.h"

#include "support/run_task.h"

#include <QTest>

using namespace videotest;
using parlokit::RendererState;

namespace {

using Event = VideoStateTest::ChannelEvent;
// Checks how renderer state follows the engine's decoding events and the requests to show or hide
// a renderer. Decoding adds a renderer in the hidden state; startShowing registers a texture over
// the plug-in's channel and moves the state through loading to showing, and stopShowing
// unregisters it and returns to hidden. The fixture records channel calls and replies in order,
// and can delay replies or answer with text, which exposes how overlapping requests are queued.
// Engine events arrive asynchronously, so most checks wait for the state to catch up before they
// look at it.
const QString reg = QStringLiteral("RendererRegisterTexture");
const QString unreg = QStringLiteral("RendererUnregisterTexture");

} // namespace

class RendererStateTest : public VideoStateTest {};

TEST_F(RendererStateTest, DecodingMakesTheRendererAndItsEndHidesAndDeletesIt) {
    startEngine();
    EXPECT_FALSE(videoState().videoInput.isEmpty()) << "the stand-in has a camera";
    startDecoding(QStringLiteral("r1"), 64, 48);
    ASSERT_TRUE(waitFor([&] { return videoState().renderers == QStringList{QStringLiteral("r1")}; }));
    EXPECT_EQ(engineRenderers(), QStringList{QStringLiteral("r1")});
    // Decoding alone does not show anything; the renderer stays hidden until startShowing is asked
    // for.
    EXPECT_TRUE(renderer(QStringLiteral("r1")).isHidden());

    stopDecoding(QStringLiteral("r1"));
    // Waits for both sides, because the state's list and the engine's own list need not empty at
    // the same moment.
    ASSERT_TRUE(waitFor([&] { return videoState().renderers.isEmpty() && engineRenderers().isEmpty(); }));
    EXPECT_TRUE(renderer(QStringLiteral("r1")).isHidden());
    // The plug-in was told to forget the texture, also for a renderer that never had one.
    EXPECT_EQ(channelEvents, (std::vector<Event>{{QStringLiteral("call"), unreg, QStringLiteral("r1")},
                                                 {QStringLiteral("reply"), unreg, QStringLiteral("r1")}}));
}

TEST_F(RendererStateTest, ShowingFollowsTheEngineSizeOnlyWhileShown) {
    startEngine();
    startDecoding(QStringLiteral("r1"), 64, 48);
    ASSERT_TRUE(waitFor([&] { return videoState().renderers.contains(QStringLiteral("r1")); }));

    // Hidden: a new size reaches the engine only.
    startDecoding(QStringLiteral("r1"), 80, 60);
    // Asks the engine for its size, since the hidden state carries none that could be waited on.
    ASSERT_TRUE(waitFor([&] {
        return parlokit::AppClientController::client().getRendererConf(QStringLiteral("r1")).width == 80;
    }));
    EXPECT_TRUE(renderer(QStringLiteral("r1")).isHidden());

    testsupport::runTask(rendererNotifier(QStringLiteral("r1")).startShowing());
    // Kept as a local copy so that the pointer taken from it stays usable further down, after the
    // renderer's state has moved on to the new size.
    const RendererState shownState = renderer(QStringLiteral("r1"));
    const RendererState::Showing* shown = shownState.showingValue();
    ASSERT_TRUE(shown);
    // The size comes from the engine at the time of showing: 80 by 60, not the 64 by 48 that
    // decoding began with.
    EXPECT_EQ(shown->w, 80);
    EXPECT_EQ(shown->h, 60);
    EXPECT_GT(shown->fps, 0);
    const int64_t textureId = shown->textureId;
    EXPECT_EQ(plugin->texture(QStringLiteral("r1"))->textureId(), textureId);

    startDecoding(QStringLiteral("r1"), 320, 240);
    ASSERT_TRUE(waitFor([&] {
        const RendererState s = renderer(QStringLiteral("r1"));
        return s.showingValue() && s.showingValue()->w == 320;
    }));
    // A size change while shown replaces width and height alone; the frame rate and the texture id
    // carry over.
    EXPECT_EQ(renderer(QStringLiteral("r1")), RendererState::showing(320, 240, shown->fps, textureId));
    // Shown again while the texture exists: the same texture.
    testsupport::runTask(rendererNotifier(QStringLiteral("r1")).startShowing());
    const RendererState again = renderer(QStringLiteral("r1"));
    ASSERT_TRUE(again.showingValue());
    EXPECT_EQ(again.showingValue()->textureId, textureId);
}

TEST_F(RendererStateTest, ShowsAndHidesRunOneAfterTheOtherInTheOrderAsked) {
    startEngine();
    startDecoding(QStringLiteral("r1"), 64, 48);
    ASSERT_TRUE(waitFor([&] { return videoState().renderers.contains(QStringLiteral("r1")); }));
    // The delay keeps the first register call unanswered while the other two requests are made.
    // Without queueing, the unregister call would be logged before the first reply.
    replyDelayMs = 30;
    std::vector<QString> states;
    auto seen = container->listen(
        parlokit::rendererControllerProvider(QStringLiteral("r1")), [](const RendererState& s) { return s; },
        [&](const RendererState&, const RendererState& next) { states.push_back(next.toString()); });

    auto& notifier = rendererNotifier(QStringLiteral("r1"));
    auto first = notifier.startShowing();
    auto second = notifier.stopShowing();
    auto third = notifier.startShowing();
    // The last request is awaited first. It can finish only after the two before it, so the order
    // comes from when they were asked, not from when they are awaited.
    testsupport::runTask(std::move(third));
    testsupport::runTask(std::move(first));
    testsupport::runTask(std::move(second));

    const QString r1 = QStringLiteral("r1");
    EXPECT_EQ(channelEvents, (std::vector<Event>{{QStringLiteral("call"), reg, r1},
                                                 {QStringLiteral("reply"), reg, r1},
                                                 {QStringLiteral("call"), unreg, r1},
                                                 {QStringLiteral("reply"), unreg, r1},
                                                 {QStringLiteral("call"), reg, r1},
                                                 {QStringLiteral("reply"), reg, r1}}));
    // Three requests with two changes each: loading, then the result.
    ASSERT_EQ(states.size(), 6u);
    EXPECT_EQ(states[0], QStringLiteral("RendererState.loading()"));
    EXPECT_TRUE(states[1].startsWith(QStringLiteral("RendererState.showing(w: 64, h: 48")));
    EXPECT_EQ(states[2], QStringLiteral("RendererState.loading()"));
    EXPECT_EQ(states[3], QStringLiteral("RendererState.hidden()"));
    EXPECT_EQ(states[4], QStringLiteral("RendererState.loading()"));
    // The texture was forgotten in between: a new one with a new id.
    const RendererState lastState = renderer(r1);
    const auto* last = lastState.showingValue();
    ASSERT_TRUE(last);
    EXPECT_NE(states[1], states[5]);
    EXPECT_EQ(plugin->texture(r1)->textureId(), last->textureId);
}

TEST_F(RendererStateTest, ARegisterReplyThatIsNoIntegerFailsAndLetsTheNextHideRun) {
    startEngine();
    // The plug-in's reply is text where a texture id is expected, so startShowing throws instead
    // of reaching the showing state.
    registerRepliesText = true;
    auto& notifier = rendererNotifier(QStringLiteral("r1"));
    EXPECT_THROW(testsupport::runTask(notifier.startShowing()), parlokit::TypeError);
    // The failed request leaves the state at loading; nothing rolls it back to hidden. The queue
    // is released all the same, which is what lets the stopShowing below run and restore hidden.
    EXPECT_TRUE(renderer(QStringLiteral("r1")).isLoading());
    EXPECT_FALSE(notifier.busy());
    testsupport::runTask(notifier.stopShowing());
    EXPECT_TRUE(renderer(QStringLiteral("r1")).isHidden());
}

TEST_F(RendererStateTest, AStopFollowedAtOnceByAStartShowsTheRestartedVideo) {
    startEngine();
    parlokit::TextureView view(*container, QStringLiteral("r1"), QString(), false, {});
    view.resize(320, 240);
    view.show();
    startDecoding(QStringLiteral("r1"), 64, 48);
    // The surface may not exist yet, so it is tested before use. Waiting for a painted frame makes
    // sure the id noted next belongs to a texture that really showed video.
    ASSERT_TRUE(waitFor([&] { return view.surface() && view.surface()->framesPainted() > 0; }));
    const int64_t before = view.surface()->textureId();

    // The hide waits for the plug-in while decoding starts again.
    replyDelayMs = 50;
    stopDecoding(QStringLiteral("r1"));
    startDecoding(QStringLiteral("r1"), 64, 48);
    // A changed id shows that the old texture was given up and another registered. The painted
    // frames are required as well, because an id can change before any picture reaches the view.
    ASSERT_TRUE(waitFor([&] {
        return view.surface() && view.surface()->textureId() != before && view.surface()->framesPainted() > 2;
    })) << "state "
        << renderer(QStringLiteral("r1")).toString().toStdString();
    // The renderer is listed exactly once on both sides: the delayed clean-up of the stop neither
    // removed the restarted one nor left a duplicate.
    EXPECT_EQ(videoState().renderers, QStringList{QStringLiteral("r1")});
    EXPECT_EQ(engineRenderers(), QStringList{QStringLiteral("r1")});
    EXPECT_FALSE(view.showsSpinner());
}

TEST_F(RendererStateTest, DecodingMarksOnlyAnActiveCallAsReceivingVideo) {
    startRegistered();
    const QString callId = placeCall(QStringLiteral("sip:700@demo.example"));
    ASSERT_TRUE(waitForState(callId, parlokit::CallState::current));
    EXPECT_FALSE(call(callId).isVideoReceiving);
    // A renderer of a conference or a camera changes no call.
    startDecoding(QStringLiteral("camera://cam"), 64, 48);
    startDecoding(QStringLiteral("conf-9"), 64, 48);
    // Both renderers must have reached the state before the flag is checked again; otherwise it
    // could read false merely because the events had not arrived.
    ASSERT_TRUE(waitFor([&] { return videoState().renderers.size() == 2; }));
    EXPECT_FALSE(call(callId).isVideoReceiving);
    // The renderer's id is now the call's own id, and that match is what sets the flag.
    startDecoding(callId, 64, 48);
    ASSERT_TRUE(waitFor([&] { return call(callId).isVideoReceiving; }));
}

TEST_F(RendererStateTest, CaptureEventsSetTheFlagOfTheirDevice) {
    startEngine();
    const QString cam = QStringLiteral("cam-a");
    // The flag is read straight after the event with no wait, so this relies on the event having
    // been handled by the time emitEvent returns.
    emitEvent("video", "startCapture", {cam.toStdString()});
    EXPECT_TRUE(container->read(parlokit::isVideoDeviceCapturingProvider, cam));
    // The flag is kept per device id, and a device that has sent no event reads as not capturing.
    EXPECT_FALSE(container->read(parlokit::isVideoDeviceCapturingProvider, QStringLiteral("cam-b")));
    emitEvent("video", "stopCapture", {cam.toStdString()});
    EXPECT_FALSE(container->read(parlokit::isVideoDeviceCapturingProvider, cam));
}
