// The call view offscreen, on the engine stand-in and the real video-texture plug-in.
#include "video_fixture.h"

#include "parlokit/views/call_controller_row.h"
#include "parlokit/views/call_view.h"
#include "parlokit/views/self_camera_preview.h"
#include "parlokit/views/texture_view.h"
#include "parlokit/views/video_surface.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace videotest;
using parlokit::ActionType;

namespace {

// Builds a call view whose buttons, presses and no-video label can be observed. The builder given
// to the view names each button after its action, so a test finds it with findChild, and onAction
// records presses in order. One window is kept at a time. A test brings a call or conference to
// the state it needs, makes the view for its id and checks the widgets, waiting where a change has
// to come back through the engine.
class CallViewTest : public VideoStateTest {
protected:
    void TearDown() override {
        window.reset(); // the views go before their container
        VideoStateTest::TearDown();
    }
    // A window of that height holding the call view of the id.
    parlokit::CallView* makeView(const QString& id, int windowHeight = 700) {
        // Replacing the window destroys the earlier one together with its view, so a pointer from
        // a previous makeView must not be used afterwards.
        window = std::make_unique<QWidget>();
        window->resize(400, windowHeight);
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the view is exactly as high as the window, which the sums of band
        // heights rely on.
        layout->setContentsMargins(0, 0, 0, 0);
        parlokit::CallViewOptions options;
        options.id = id;
        options.actionButtonBuilder = [this](ActionType type, const parlokit::ActionButtonInput& input) {
            built.push_back(type);
            auto* button = new QPushButton(parlokit::toString(type));
            button->setObjectName(parlokit::toString(type));
            button->setCheckable(true);
            // setChecked emits toggled but not clicked, so showing the state here does not run
            // performAction; a press does.
            button->setChecked(input.isActivated);
            // The button is also the context object, so the connection ends when the button is
            // destroyed.
            QObject::connect(button, &QPushButton::clicked, button, input.performAction);
            return button;
        };
        options.onAction = [this](ActionType type) { pressed.push_back(type); };
        options.noVideoBuilder = [](const QString& callId) {
            auto* label = new QLabel(QStringLiteral("no video ") + callId);
            label->setObjectName(QStringLiteral("noVideo"));
            return label;
        };
        options.header = new QLabel(QStringLiteral("header"));
        options.headerColor = Qt::darkBlue;
        options.selfLabel = QStringLiteral("me");
        options.cameraLabel = QStringLiteral("camera off");
        auto* view = new parlokit::CallView(*container, std::move(options));
        // The layout makes the window the view's parent and so its owner; the pointer returned to
        // the test is only borrowed.
        layout->addWidget(view);
        window->show();
        QTest::qWait(20);
        return view;
    }
    QList<ActionType> rowActions(parlokit::CallView* view) {
        return view->controllerRow() ? view->controllerRow()->actions() : QList<ActionType>{};
    }

    std::unique_ptr<QWidget> window;
    std::vector<ActionType> built;
    std::vector<ActionType> pressed;
};

} // namespace

TEST_F(CallViewTest, BandsFollowTheWindowHeight) {
    startRegistered();
    const QString id = placeCall(QStringLiteral("sip:700@demo.example"));
    ASSERT_TRUE(waitForState(id, parlokit::CallState::current));
    struct Case {
        int window, header, controls;
    };
    // The bands do not grow in proportion: from 700 to 1400 the header gains 10 and the controls
    // 30. The video area takes the rest, so 1400 - 110 - 130 leaves 1160 and 420 - 70 - 80 leaves
    // 270.
    for (const Case c : {Case{700, 100, 100}, Case{1400, 110, 130}, Case{420, 70, 80}}) {
        auto* view = makeView(id, c.window);
        EXPECT_EQ(view->headerBand()->height(), c.header) << c.window;
        EXPECT_EQ(view->controlsBand()->height(), c.controls) << c.window;
        EXPECT_EQ(view->videoArea()->height(), c.window - c.header - c.controls) << c.window;
    }
    // And again when the window is resized.
    auto* view = makeView(id, 700);
    window->resize(400, 1400);
    QTest::qWait(20);
    EXPECT_EQ(view->headerBand()->height(), 110);
    EXPECT_EQ(view->controlsBand()->height(), 130);
}

TEST_F(CallViewTest, ACallShowsItsButtonsOnceItTalksAndItsVideoWithTheTestPattern) {
    startRegistered();
    const QString id = placeCall(QStringLiteral("sip:600@demo.example"), true);
    // Made before the engine clock has moved, so the view first sees a call that is not answered
    // yet and has to add its controls and video later by itself.
    auto* view = makeView(id);
    EXPECT_FALSE(view->isConferenceView());
    ASSERT_TRUE(view->selfPreview());
    EXPECT_FALSE(view->controllerRow()) << "no controls before the call talks";
    EXPECT_TRUE(view->noVideoView());
    ASSERT_TRUE(waitForState(id, parlokit::CallState::current));
    ASSERT_TRUE(waitFor([&] { return view->controllerRow() != nullptr; }));
    using A = ActionType;
    // List equality also compares order, so this pins the sequence of the buttons as well as the
    // set. There is no layout button, since this is a single call.
    EXPECT_EQ(rowActions(view), (QList<A>{A::microMute, A::soundMute, A::videoOn, A::desktop, A::hold, A::rec,
                                          A::transfer, A::dtmf}));
    // The video arrives: a spinner until the renderer shows, then the frames.
    ASSERT_TRUE(waitFor([&] { return view->textureView() != nullptr; }));
    parlokit::TextureView* texture = view->textureView();
    ASSERT_TRUE(waitFor([&] { return texture->surface() && texture->surface()->framesPainted() > 1; }));
    EXPECT_FALSE(texture->showsSpinner());
    EXPECT_EQ(texture->surface()->frameSize(), QSize(64, 48));
    EXPECT_FALSE(view->noVideoView());
}

TEST_F(CallViewTest, PressingAButtonRunsItsEffectThenTellsTheScreen) {
    startRegistered();
    const QString id = placeCall(QStringLiteral("sip:700@demo.example"));
    ASSERT_TRUE(waitForState(id, parlokit::CallState::current));
    auto* view = makeView(id);
    ASSERT_TRUE(view->controllerRow());
    auto* mute = window->findChild<QPushButton*>(QStringLiteral("ActionType.microMute"));
    ASSERT_TRUE(mute);
    EXPECT_FALSE(mute->isChecked());
    QTest::mouseClick(mute, Qt::LeftButton);
    // The press is checked straight after the click, with no turn of the event loop between; the
    // muted flag and the button's checked state are waited for.
    EXPECT_EQ(pressed, std::vector<ActionType>{ActionType::microMute});
    ASSERT_TRUE(waitFor([&] { return call(id).audioMuted; }));
    ASSERT_TRUE(waitFor([&] {
        // Looked up again by name: the view may have built another button for the new state, and
        // the old pointer would then dangle.
        auto* b = window->findChild<QPushButton*>(QStringLiteral("ActionType.microMute"));
        return b && b->isChecked();
    }));
    // No effect of its own: the screen is told, the call stays as it was.
    const parlokit::Call before = call(id);
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ActionType.dtmf")), Qt::LeftButton);
    EXPECT_EQ(pressed.back(), ActionType::dtmf);
    QTest::qWait(20);
    EXPECT_EQ(call(id), before);
}

TEST_F(CallViewTest, AHostedConferenceHasTheLayoutButtonAndAJoinedOneHasNot) {
    startRegistered();
    const QString first = placeCall(QStringLiteral("sip:320@demo.example"));
    ASSERT_TRUE(waitForState(first, parlokit::CallState::current));
    const QString second = placeCall(QStringLiteral("sip:321@demo.example"));
    // Set before the second call is answered, so that being established is what joins it to the
    // first; the conference id then appears in the app state.
    callNotifier(second).setEstablishedOperation(parlokit::CallEstablishedOperation::addToConference);
    ASSERT_TRUE(waitForState(second, parlokit::CallState::current));
    ASSERT_TRUE(advanceUntil([&] { return app().conferenceId.has_value(); }));
    const QString confId = *app().conferenceId;

    startDecoding(confId, 64, 48); // the conference's mixed video
    auto* view = makeView(confId);
    EXPECT_TRUE(view->isConferenceView());
    EXPECT_FALSE(view->selfPreview()) << "a conference has no self preview";
    EXPECT_TRUE(view->textureView()) << "a conference shows its video";
    using A = ActionType;
    EXPECT_EQ(rowActions(view), (QList<A>{A::microMute, A::soundMute, A::videoOn, A::desktop, A::layout,
                                          A::hold, A::rec, A::dtmf}));

    // Participants get their labels over the tiles, as plain text.
    emitEvent("call", "onConferenceInfosUpdated",
              {confId.toStdString(),
               nlohmann::json::array({{{"x", "0"}, {"y", "0"}, {"w", "32"}, {"h", "24"}, {"uri", ""}},
                                      {{"x", "32"},
                                       {"y", "0"},
                                       {"w", "32"},
                                       {"h", "24"},
                                       {"uri", "<b>x</b> <sip:321@demo.example>"}}})});
    // The two tiles split a 64 wide picture at x = 32. The empty uri gets the text of selfLabel;
    // the other tile keeps only the user part, 321, so the markup in the display name does not
    // appear.
    ASSERT_TRUE(waitFor([&] { return view->textureView()->participantLabels().size() == 2; }));
    const auto labels = view->textureView()->participantLabels();
    EXPECT_EQ(labels[0]->text(), QStringLiteral("me"));
    EXPECT_EQ(labels[1]->text(), QStringLiteral("321"));
    EXPECT_EQ(labels[1]->textFormat(), Qt::PlainText);
}

TEST_F(CallViewTest, AJoinedConferenceHasNeitherLayoutNorTransfer) {
    startRegistered();
    // No calls are joined here: the engine merely reports a conference, so it counts as one that
    // was joined and not hosted, and the layout button must not be offered.
    emitEvent("call", "conferenceCreated", {"talvano", "9555"});
    ASSERT_TRUE(advanceUntil([&] { return app().conferenceId == QStringLiteral("9555"); }));
    auto* view = makeView(QStringLiteral("9555"));
    EXPECT_TRUE(view->isConferenceView());
    using A = ActionType;
    EXPECT_EQ(rowActions(view),
              (QList<A>{A::microMute, A::soundMute, A::videoOn, A::desktop, A::hold, A::rec, A::dtmf}));
    // Sound has no conference effect: only the screen hears of it.
    const auto before = container->read(parlokit::conferenceControllerProvider, QStringLiteral("9555"));
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("ActionType.soundMute")),
                      Qt::LeftButton);
    EXPECT_EQ(pressed, std::vector<ActionType>{ActionType::soundMute});
    EXPECT_EQ(container->read(parlokit::conferenceControllerProvider, QStringLiteral("9555")), before);
}

TEST_F(CallViewTest, TheTextureViewShowsTheSpinnerUntilItsRendererShows) {
    startEngine();
    parlokit::TextureView view(*container, QStringLiteral("r9"), QString(), false, {});
    view.resize(320, 240);
    view.show();
    QTest::qWait(20);
    EXPECT_TRUE(view.showsSpinner()) << "not listed by the engine";
    EXPECT_TRUE(channelEvents.empty());

    // A renderer of no size shows the spinner even once it is shown.
    startDecoding(QStringLiteral("r9"), 0, 0);
    // Waiting until the renderer shows makes sure that the spinner below is due to the 0 x 0 size
    // and not to a renderer that is still missing.
    ASSERT_TRUE(waitFor([&] { return renderer(QStringLiteral("r9")).showingValue() != nullptr; }));
    QTest::qWait(20);
    EXPECT_TRUE(view.showsSpinner());
    EXPECT_FALSE(view.surface());
    view.grab(); // paints without dividing by zero

    startDecoding(QStringLiteral("r9"), 64, 48);
    ASSERT_TRUE(waitFor([&] { return view.surface() && view.surface()->framesPainted() > 0; }));
    EXPECT_FALSE(view.showsSpinner());
    // Asked once for this appearance of the renderer.
    int registers = 0;
    for (const auto& e : channelEvents)
        registers +=
            e.what == QStringLiteral("call") && e.method == QStringLiteral("RendererRegisterTexture");
    EXPECT_EQ(registers, 1);
}

TEST_F(CallViewTest, ATextureViewThatGoesLetsThePlugInForgetItsTexture) {
    startEngine();
    startDecoding(QStringLiteral("r5"), 64, 48);
    ASSERT_TRUE(waitFor([&] { return videoState().renderers.contains(QStringLiteral("r5")); }));
    {
        parlokit::TextureView view(*container, QStringLiteral("r5"), QString(), false, {});
        view.resize(100, 100);
        view.show();
        ASSERT_TRUE(waitFor([&] { return plugin->texture(QStringLiteral("r5")) != nullptr; }));
    }
    // The view was destroyed at the end of the block; the plug-in may drop the texture only later,
    // hence the wait.
    ASSERT_TRUE(waitFor([&] { return plugin->texture(QStringLiteral("r5")) == nullptr; }));
    // The renderer's state is left as it was.
    EXPECT_TRUE(renderer(QStringLiteral("r5")).showingValue());
}

TEST_F(CallViewTest, TheSelfPreviewShowsThePlaceholderWhileTheCameraIsOff) {
    startRegistered();
    const QString id = placeCall(QStringLiteral("sip:700@demo.example"));
    ASSERT_TRUE(waitForState(id, parlokit::CallState::current));
    auto* view = makeView(id);
    parlokit::SelfCameraPreview* preview = view->selfPreview();
    ASSERT_TRUE(preview);
    // The call was placed without video, so the camera is off although one is present; the next
    // test covers having none.
    EXPECT_FALSE(preview->cameraOn());
    ASSERT_TRUE(preview->placeholderLabel());
    EXPECT_EQ(preview->placeholderLabel()->text(), QStringLiteral("camera off"));
    EXPECT_DOUBLE_EQ(preview->aspectRatio(), 4.0 / 3.0);
    EXPECT_EQ(preview->height(), view->headerBand()->height());
    // The cast truncates: in the 700 high window the header band is 100, and 100 * 4 / 3 gives
    // 133.
    EXPECT_EQ(preview->width(), static_cast<int>(preview->height() * 4.0 / 3.0));
}

TEST_F(CallViewTest, WithoutACameraThePreviewShowsOnlyItsPicture) {
    // Has to happen before startRegistered, which starts the engine on this folder. Append keeps
    // the scenario written by SetUp, and the text begins at column 0 so that it becomes a new
    // top-level key.
    QFile file(folder + QStringLiteral("/sip.yaml"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("devices:\n  video: []\n");
    file.close();
    startRegistered();
    const QString id = placeCall(QStringLiteral("sip:700@demo.example"));
    ASSERT_TRUE(waitForState(id, parlokit::CallState::current));
    auto* view = makeView(id);
    parlokit::SelfCameraPreview* preview = view->selfPreview();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(videoState().videoInput.isEmpty());
    EXPECT_TRUE(preview->noCameraPicture());
    // Off and absent are different states: here neither the camera-off label nor a camera view may
    // exist beside the picture.
    EXPECT_FALSE(preview->placeholderLabel());
    EXPECT_FALSE(preview->cameraView());
}
