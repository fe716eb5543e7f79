// The ACD operator's panel in the main window's instance as the program composes it, signed
// in as an operator through the sign-in page against the fake PBX, the engine stand-in
// through the real binding, the browser host scripted.

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "fixtures/fake_pbx/fake_pbx_server.h"
#include "platform/windows/window_hub.h"
#include "support/app_hub.h"
#include "support/engine_stand_in.h"
#include "support/run_task.h"
#include "support/scripted_browser_host.h"
#include "support/shell_sign_in.h"
#include "support/test_env.h"
#include "talvano/components/spin_kit.h"
#include "talvano/main/app_instance.h"
#include "talvano/pages/home/home.h"
#include "talvano/pages/login/login.h"
#include "talvano/pages/menu/menu.h"
#include "talvano/pages/operator_control/operator_control.h"
#include "talvano/pages/operator_control/operator_control_button.h"
#include "talvano/pages/operator_control/operator_icon.h"
#include "talvano/pages/root/communicator_app.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/operator_queue_provider.h"
#include "talvano/state/settings.h"
#include "talvano/state/settings_providers.h"
#include "talvano/state/webview/web_view_card_state_notifier.h"
#include "talvano/state/webview/webview_providers.h"
#include "talvano/styles/palette.h"
#include "talvano/utils/status_color.h"

#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using talvano::OperatorControl;
using talvano::OperatorControlButton;

const talvano::WebviewId cardPage{talvano::WebviewUrlType::operatorCard};
const talvano::WebviewId accountPage{talvano::WebviewUrlType::account};

const char* const engineScenario = R"(
engine:
  manualClock: true
  waitTimeoutMs: 10
registration:
  delayMs: 20
)";

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

class OperatorControlTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::resetEngineStandIn(); }

    void TearDown() override {
        hub.reset();
        browser.reset();
        // What the windows queued for the event loop, up to their end, runs there as in the
        // running program instead of staying suspended to the end of the process.
        testsupport::drainEvents();
        testsupport::resetEngineStandIn();
    }

    // A new process on a fresh profile, signed in as the operator "petrova" whose domain
    // has the operator card without the broker; `beforeSignIn` runs on the sign-in page.
    void startSignedIn(const std::function<void()>& beforeSignIn = {}) {
        server.editData([](fakepbx::FakePbxData& d) { d.s112Type = 1; });
        support = testsupport::freshDir(QStringLiteral("support"));
        ASSERT_TRUE(testsupport::prepareProfile(support, engineScenario, lang));
        auto hooks = testsupport::fakePbxHooks(support, server);
        hooks->exit = [](int) {};
        hooks->registerPlugins = [this](platform::PluginRegistrar& registrar) {
            browser = std::make_unique<ScriptedHost>(registrar);
            // Each page its own browser, as the real host gives them.
            browser->creationAnswers = creationAnswers;
        };
        testsupport::startEnvironmentNaming(*hooks, qs(server.endpoint()));
        hub = testsupport::appHub(hooks, instance);
        hub->startMain({QStringLiteral("talvano")});
        ASSERT_TRUE(waitUntil([this] { return login() && login()->isVisible(); }));
        if (beforeSignIn) {
            beforeSignIn();
        }
        testsupport::fillSignIn(login(), QStringLiteral("petrova"), qs(server.password()));
        QTest::mouseClick(login()->loginButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([this] { return panel() && panel()->isVisible(); }));
    }

    bool waitUntil(const std::function<bool()>& done, int maxMs = 8000) {
        return testsupport::waitWithEngineClock(done, maxMs);
    }
    void idle(int ms) {
        waitUntil([] { return false; }, ms);
    }

    QWidget* window() const { return hub->window(platform::mainWindowId); }
    talvano::Login* login() const { return window() ? window()->findChild<talvano::Login*>() : nullptr; }
    OperatorControl* panel() const { return window() ? window()->findChild<OperatorControl*>() : nullptr; }
    // The home page has no meta-object of its own; it goes by its object name.
    talvano::Home* home() const {
        return window() ? static_cast<talvano::Home*>(window()->findChild<QWidget*>(QStringLiteral("Home")))
                        : nullptr;
    }
    platform::ProviderContainer& container() const { return *instance->container(); }
    talvano::AppStateNotifier& app() const {
        return container().notifier(talvano::appStateControllerProvider);
    }
    std::optional<QString> presence() const {
        const auto& p = container().read(talvano::appStateControllerProvider).appPresence;
        return p ? std::optional<QString>(p->statusText) : std::nullopt;
    }
    // The notes the engine was given to publish, oldest first.
    static QStringList published() {
        QStringList notes;
        for (const auto& e : testsupport::engineJournal("PresenceController.publish")) {
            notes << qs(e["args"]["note"].get<std::string>());
        }
        return notes;
    }
    QStringList buttonTexts() const {
        QStringList texts;
        for (const auto* button : panel()->buttons()) {
            texts << button->text();
        }
        return texts;
    }
    // The card's page reports its ".hero-panel" as the ready script does, once the card has
    // made its browser.
    void cardReady() {
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& creation : browser->creations) {
                if (creation.value("isHTML", false)) {
                    return true;
                }
            }
            return false;
        })) << "the card made no browser";
        for (std::size_t i = 0; i < browser->creations.size(); ++i) {
            if (browser->creations[i].value("isHTML", false)) {
                const auto id = static_cast<std::int64_t>(i) + 1;
                ASSERT_TRUE(waitUntil([&] { return browser->sinks.count(id) > 0; }))
                    << "the card does not listen";
                browser->push(id, {{"type", "webMessage"}, {"value", R"({"internalEvent":"ready"})"}});
            }
        }
    }

    QString lang = QStringLiteral("en");
    fakepbx::FakePbxServer server{[] {
        fakepbx::FakePbxOptions options;
        options.password = "Op-7c2!w";
        return options;
    }()};
    QString support;
    // How the browser host answers the pages' creations, in order.
    std::vector<platform::MethodOutcome> creationAnswers = {platform::MethodOutcome::success(1),
                                                            platform::MethodOutcome::success(2)};
    std::unique_ptr<ScriptedHost> browser;
    std::unique_ptr<platform::WindowHub> hub;
    talvano::AppInstance* instance = nullptr;
};

const QColor blue(0xFF33A6F3);

TEST_F(OperatorControlTest, EachPresenceShowsItsStatusAndButtonsAndTheButtonPublishesTheNextState) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    const QColor red = talvano::palette::alert.colorFor(talvano::Design::korvel);
    const struct {
        const char* presence;
        bool ready;
        OperatorControl::Row row;
        const char* status;
        QStringList buttons;
        int press; // -1: none
        const char* next;
    } cases[] = {
        {"op_break", true, OperatorControl::Row::onBreak, "Break", {"End"}, 0, "Online"},
        {"Online",
         true,
         OperatorControl::Row::awaitingCall,
         "Awaiting for ACD call",
         {"Break"},
         0,
         "op_break"},
        {"op_outbound",
         true,
         OperatorControl::Row::awaitingCall,
         "Awaiting for ACD call",
         {"Break"},
         0,
         "op_break"},
        {"op_aftercall",
         true,
         OperatorControl::Row::afterCall,
         "After Call Work",
         {"End", "Break"},
         0,
         "Online"},
        {"op_aftercall",
         true,
         OperatorControl::Row::afterCall,
         "After Call Work",
         {"End", "Break"},
         1,
         "op_break"},
        // The away timer's "busy" of a ready operator: back to work from here.
        {"busy", true, OperatorControl::Row::awaitingCall, "Awaiting for ACD call", {"Break"}, 0, "op_break"},
        {"busy",
         false,
         OperatorControl::Row::awaitingOperator,
         "Awaiting for operator",
         {"Ready for accept calls"},
         -1,
         nullptr},
        {"op_away", true, OperatorControl::Row::away, "Away", {}, -1, nullptr},
        {"op_away",
         false,
         OperatorControl::Row::awaitingOperator,
         "Awaiting for operator",
         {"Ready for accept calls"},
         -1,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.presence) + " press " + std::to_string(c.press));
        app().readyToRecieveCalls(c.ready);
        app().updatePresence(talvano::AppPresence{QString::fromLatin1(c.presence), nullptr});
        ASSERT_TRUE(waitUntil([&] { return panel()->row() == c.row; }));
        EXPECT_EQ(panel()->status().text(), QString::fromLatin1(c.status));
        EXPECT_EQ(buttonTexts(), c.buttons);
        for (const auto* button : panel()->buttons()) {
            EXPECT_TRUE(button->isVisible());
            const QRect place(button->mapTo(panel(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(panel()->rect().contains(place)) << "inside the panel";
        }
        if (c.row == OperatorControl::Row::onBreak || c.row == OperatorControl::Row::afterCall) {
            const auto& end = panel()->buttons()[0]->look();
            EXPECT_EQ(end.background, blue);
            EXPECT_EQ(end.foreground, QColor(Qt::white));
            EXPECT_EQ(panel()->buttons()[0]->size(), QSize(180, 30));
            EXPECT_EQ(end.radius, 3);
            EXPECT_GT(end.elevation, 0) << "raised";
        }
        if (c.row == OperatorControl::Row::afterCall) {
            const auto& pause = panel()->buttons()[1]->look();
            EXPECT_EQ(pause.background.alpha(), 0) << "outlined";
            EXPECT_EQ(pause.border, blue);
            EXPECT_EQ(pause.foreground, QColor(Qt::black));
            EXPECT_EQ(panel()->buttons()[1]->size(), QSize(180, 30));
        }
        if (c.row == OperatorControl::Row::awaitingCall) {
            const auto& pause = panel()->buttons()[0]->look();
            EXPECT_EQ(pause.background, red);
            EXPECT_EQ(pause.foreground, QColor(Qt::white));
            EXPECT_FALSE(pause.border.has_value());
            EXPECT_EQ(pause.elevation, 4);
        }
        if (c.press < 0) {
            continue;
        }
        const auto before = published().size();
        QTest::mouseClick(panel()->buttons()[static_cast<std::size_t>(c.press)], Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return presence() == QString::fromLatin1(c.next); }));
        const QStringList notes = published();
        ASSERT_EQ(notes.size(), before + 1) << "published once";
        EXPECT_EQ(notes.back(), QString::fromLatin1(c.next));
    }
}

TEST_F(OperatorControlTest, TheReadyButtonWaitsForTheCardPageThenMakesTheOperatorReadyAndOnline) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    EXPECT_TRUE(container().contains(talvano::webviewStateProvider(cardPage))) << "the panel made the card";
    EXPECT_TRUE(container().contains(talvano::webviewStateProvider(accountPage)));
    // An operator starts busy and not ready for calls after the sign-in.
    ASSERT_EQ(presence(), QStringLiteral("busy"));
    ASSERT_FALSE(container().read(talvano::appStateControllerProvider).readyForCalls);
    EXPECT_EQ(panel()->row(), OperatorControl::Row::awaitingOperator);
    EXPECT_EQ(panel()->status().text(), "Awaiting for operator");
    ASSERT_EQ(panel()->buttons().size(), 1u);
    OperatorControlButton* ready = panel()->readyButton();
    ASSERT_EQ(ready, panel()->buttons()[0]);
    EXPECT_EQ(ready->look().background, talvano::getStatusColor(QStringLiteral("Online")));
    EXPECT_EQ(ready->size(), QSize(180, 30));
    EXPECT_FALSE(ready->isEnabled());
    ASSERT_TRUE(ready->isBusy());
    EXPECT_EQ(ready->spinner()->size(), QSize(12, 12));
    EXPECT_EQ(ready->spinner()->color(), QColor(Qt::white));
    EXPECT_FALSE(panel()->isAnimating());
    EXPECT_DOUBLE_EQ(ready->opacity(), 0.7);

    const auto publishedBefore = published().size();
    QTest::mouseClick(ready, Qt::LeftButton);
    idle(200);
    EXPECT_FALSE(container().read(talvano::appStateControllerProvider).readyForCalls)
        << "a press before the card is ready does nothing";
    EXPECT_EQ(published().size(), publishedBefore);

    cardReady();
    ASSERT_TRUE(waitUntil([&] { return ready->isEnabled(); }));
    EXPECT_FALSE(ready->isBusy());
    EXPECT_EQ(ready->text(), "Ready for accept calls");
    EXPECT_TRUE(panel()->isAnimating());
    // The button fades between 0.7 and 1.0 and back, one way a second, and stays in the
    // strong half most of the time so that it does not look like the waiting one.
    double low = 1.0;
    double high = 0.0;
    int strong = 0;
    const int samples = 80;
    for (int i = 0; i < samples; ++i) {
        QTest::qWait(30);
        low = std::min(low, ready->opacity());
        high = std::max(high, ready->opacity());
        strong += ready->opacity() >= 0.85 ? 1 : 0;
    }
    EXPECT_GE(low, 0.7);
    EXPECT_LT(low, 0.75) << "it reaches the low end";
    EXPECT_LE(high, 1.0);
    EXPECT_GT(high, 0.95);
    EXPECT_GT(strong, samples * 6 / 10) << strong << " of " << samples;

    QTest::mouseClick(ready, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return panel()->row() == OperatorControl::Row::awaitingCall; }));
    EXPECT_TRUE(container().read(talvano::appStateControllerProvider).readyForCalls);
    EXPECT_EQ(presence(), QStringLiteral("Online"));
    EXPECT_EQ(published().back(), "Online");
    EXPECT_FALSE(panel()->isAnimating()) << "stopped at Online";
    EXPECT_EQ(buttonTexts(), QStringList{"Break"});

    // The ready row again while the card stays ready (as after a new sign-in): it fades again.
    app().readyToRecieveCalls(false);
    app().updatePresence(talvano::AppPresence{QStringLiteral("busy"), nullptr});
    ASSERT_TRUE(waitUntil([&] { return panel()->row() == OperatorControl::Row::awaitingOperator; }));
    ASSERT_NE(panel()->readyButton(), nullptr);
    EXPECT_TRUE(panel()->readyButton()->isEnabled());
    EXPECT_TRUE(waitUntil([&] { return panel()->isAnimating(); }, 500));
    EXPECT_TRUE(waitUntil([&] { return panel()->readyButton()->opacity() > 0.95; }, 1500));
}

// A card that cannot be made (here: no browser engine) does not keep the operator from work:
// the panel says why in one line and the ready button works without the card.
TEST_F(OperatorControlTest, WithoutABrowserEngineThePanelSaysSoAndTheOperatorGetsReadyWithoutTheCard) {
    creationAnswers = {platform::MethodOutcome::notImplemented(), platform::MethodOutcome::notImplemented()};
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_EQ(panel()->row(), OperatorControl::Row::awaitingOperator);
    OperatorControlButton* ready = panel()->readyButton();
    ASSERT_NE(ready, nullptr);
    ASSERT_TRUE(waitUntil([&] { return ready->isEnabled(); })) << "the button still waits for the card";
    EXPECT_FALSE(ready->isBusy());
    EXPECT_TRUE(panel()->cardNote().isVisible());
    EXPECT_EQ(panel()->cardNote().text(), "Operator card not shown: no browser engine");
    EXPECT_EQ(panel()->cardNote().textFormat(), Qt::PlainText);
    const QRect note(panel()->cardNote().mapTo(panel(), QPoint(0, 0)), panel()->cardNote().size());
    EXPECT_TRUE(panel()->rect().contains(note)) << "inside the panel";

    QTest::mouseClick(ready, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return panel()->row() == OperatorControl::Row::awaitingCall; }));
    EXPECT_TRUE(container().read(talvano::appStateControllerProvider).readyForCalls);
    EXPECT_EQ(presence(), QStringLiteral("Online"));
    EXPECT_FALSE(panel()->cardNote().isVisible()) << "only the ready row explains the card";
}

// A card whose page never reports ready: after a bounded wait (the card's own deadline, ten
// seconds, which is why this test takes that long) the panel says so and lets the operator work.
TEST_F(OperatorControlTest, ACardThatNeverReportsReadyIsExplainedAfterItsDeadline) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    OperatorControlButton* ready = panel()->readyButton();
    ASSERT_NE(ready, nullptr);
    idle(1000);
    EXPECT_FALSE(ready->isEnabled()) << "the card still has time";
    EXPECT_FALSE(panel()->cardNote().isVisible());
    const int deadline =
        static_cast<int>(std::chrono::milliseconds(talvano::WebViewCardStateNotifier::readyDeadline).count());
    ASSERT_TRUE(waitUntil([&] { return ready->isEnabled(); }, deadline + 3000));
    EXPECT_EQ(panel()->cardNote().text(), "Operator card is not responding");
    // The card reports ready after all: the reason goes, the button stays.
    cardReady();
    ASSERT_TRUE(waitUntil([&] { return !panel()->cardNote().isVisible(); }));
    EXPECT_TRUE(ready->isEnabled());
}

// In both languages the program speaks, since the row must not depend on the words it shows.
class OperatorAwayTest : public OperatorControlTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OperatorAwayTest, AReadyOperatorIdlePastTheAwayTimeGetsTheWorkingRowAndItsButtons) {
    lang = QString::fromLatin1(GetParam());
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    const auto texts = container().read(talvano::localizationsProvider);
    ASSERT_NO_FATAL_FAILURE(cardReady());
    ASSERT_TRUE(waitUntil([&] { return panel()->readyButton() && panel()->readyButton()->isEnabled(); }));
    QTest::mouseClick(panel()->readyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return presence() == QStringLiteral("Online"); }));

    // A short away time; writing it restarts the running timer, as the settings page does.
    container().read(talvano::settingsProvider)->setAwaySecs(1);
    ASSERT_TRUE(waitUntil([&] { return presence() == QStringLiteral("busy"); }, 4000));
    EXPECT_EQ(published().back(), "Online") << "the away is local";
    ASSERT_TRUE(container().read(talvano::appStateControllerProvider).readyForCalls);
    // The panel showed that row before: it is checked once the panel has seen the change.
    ASSERT_TRUE(waitUntil([&] { return panel()->icon().toolTip() == texts->userStateAway(); }));
    idle(200);
    EXPECT_EQ(panel()->row(), OperatorControl::Row::awaitingCall);
    EXPECT_EQ(panel()->status().text(), texts->operatorWwaitingForAcdCall());
    ASSERT_EQ(buttonTexts(), QStringList{texts->operatorControlBreak()});
    EXPECT_TRUE(panel()->buttons()[0]->isVisible());
    EXPECT_TRUE(panel()->buttons()[0]->isEnabled());

    // Its button changes the state, and from the break "End" makes the operator "Online".
    QTest::mouseClick(panel()->buttons()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return panel()->row() == OperatorControl::Row::onBreak; }));
    EXPECT_EQ(published().back(), "op_break");
    ASSERT_EQ(buttonTexts(), QStringList{texts->operatorControlStopPause()});
    QTest::mouseClick(panel()->buttons()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return presence() == QStringLiteral("Online"); }));
    EXPECT_EQ(published().back(), "Online");
    EXPECT_TRUE(waitUntil([&] { return panel()->row() == OperatorControl::Row::awaitingCall; }));
}

INSTANTIATE_TEST_SUITE_P(Languages, OperatorAwayTest, ::testing::Values("en", "ru"));

TEST_F(OperatorControlTest, WithoutAPresenceTheBreakButtonPublishesNothing) {
    // With presence publishing off the sign-in sets no presence; it is turned on again
    // before the press, so that only the panel can keep the break from being published.
    ASSERT_NO_FATAL_FAILURE(
        startSignedIn([this] { container().read(talvano::settingsProvider)->setPresence(false); }));
    ASSERT_FALSE(presence().has_value());
    container().read(talvano::settingsProvider)->setPresence(true);
    EXPECT_EQ(panel()->status().text(), "Awaiting for ACD call");
    ASSERT_EQ(buttonTexts(), QStringList{"Break"});
    QTest::mouseClick(panel()->buttons()[0], Qt::LeftButton);
    idle(300);
    EXPECT_FALSE(presence().has_value());
    EXPECT_FALSE(published().contains("op_break"));
}

TEST_F(OperatorControlTest, LayoutIconTimeAndQueue) {
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    auto* shown = panel();
    EXPECT_EQ(shown, home()->operatorPane()) << "in the home screen's operator area";
    EXPECT_EQ(shown->height(), 100);
    auto& icon = shown->icon();
    EXPECT_EQ(icon.size(), QSize(45, 45));
    EXPECT_GE(icon.parentWidget()->width(), 60) << "the left column";
    EXPECT_EQ(icon.picture().rawPath(), "assets/korvel/x16x16/headphones_micro.svg");
    EXPECT_EQ(icon.color(), QColor(0xFFAAAAAA)) << "busy";
    EXPECT_EQ(icon.toolTip(), "Away");
    const QRect iconPlace(icon.mapTo(shown, QPoint(0, 0)), icon.size());
    const QRect timePlace(shown->time().mapTo(shown, QPoint(0, 0)), shown->time().size());
    const QRect statusPlace(shown->status().mapTo(shown, QPoint(0, 0)), shown->status().size());
    EXPECT_LE(iconPlace.bottom(), timePlace.top()) << "the time under the icon";
    EXPECT_LT(iconPlace.right(), statusPlace.left()) << "the status right of the icon";
    EXPECT_EQ(shown->time().font().pixelSize(), 20);
    EXPECT_EQ(shown->time().font().weight(), QFont::Medium);
    EXPECT_EQ(shown->status().font().pixelSize(), 18);
    EXPECT_TRUE(shown->status().font().bold());

    app().updatePresence(talvano::AppPresence{QStringLiteral("op_break"), nullptr});
    ASSERT_TRUE(waitUntil([&] { return icon.color() == QColor(0xFFF86167); }));
    EXPECT_EQ(icon.toolTip(), "Break");
    EXPECT_TRUE(waitUntil([&] { return shown->time().text() == "00:00"; }, 900))
        << "a new presence counts from zero";
    ASSERT_TRUE(waitUntil([&] { return shown->time().text() == "00:01"; }, 3000));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$")).match(shown->time().text()).hasMatch());

    auto& menu = home()->menu();
    EXPECT_TRUE(menu.queueBlock().isVisible());
    EXPECT_EQ(menu.queueValue().text(), "0");
    container().notifier(talvano::operatorQueueProvider).setState(4);
    ASSERT_TRUE(waitUntil([&] { return menu.queueValue().text() == "4"; }));
}

} // namespace
