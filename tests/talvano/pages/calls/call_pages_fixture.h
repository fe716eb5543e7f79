#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "talvano/state/app_state_fixture.h"

#include "parlokit/bindings/call_controller.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/call_providers.h"
#include "talvano/components/alert_dialog.h"
#include "talvano/components/animations.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/state/interface_state_holders.h"

#include <QTest>
#include <QWidget>

#include <memory>

namespace callpages {

inline talvano::CallDetails dial(const QString& number) {
    return talvano::CallDetails::unknown(number, QStringLiteral("demo.example"));
}

// A signed-in main window's state with the engine stand-in registered, and a window for
// the views under test; every far end answers after a short ring.
class CallPagesTest : public apptest::AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        talvano::setInstantAnimations(true);
        ASSERT_TRUE(testsupport::writeEngineScenario(engineFolder, R"(
engine:
  manualClock: true
  waitTimeoutMs: 10
  answerDelayMs: 20
registration:
  delayMs: 50
devices:
  audioInput: ["Default microphone", "USB headset microphone"]
  audioOutput: ["Default speakers", "USB headset"]
  video: ["Integrated camera", "USB camera"]
  videoSizes: ["1280x720", "640x480", "1920x1080"]
farEnds:
  default: {action: answer, ringAfterMs: 100, answerAfterMs: 300}
  "600": {action: answer, ringAfterMs: 100, answerAfterMs: 300, video: true}
)"));
        startSignedInWithAnn();
        window = std::make_unique<QWidget>();
        window->resize(800, 700);
        window->show();
    }

    void TearDown() override {
        window.reset(); // the views go before the container they watch
        AppStateTest::TearDown();
    }

    // Places a call and waits until it talks.
    QString talkingCall(const QString& number) {
        const QString id = app().placeCall(dial(number));
        EXPECT_NE(id, "-1");
        EXPECT_TRUE(waitForState(id, parlokit::CallState::current)) << number.toStdString();
        return id;
    }
    // A call ringing in from that number.
    QString ringingIn(const QString& number) {
        const auto reply = command({{"cmd", "incomingCall"},
                                    {"from", "sip:" + number.toStdString() + "@demo.example"},
                                    {"video", false}});
        const QString id = QString::fromStdString(reply.value("callId", std::string()));
        EXPECT_TRUE(waitForState(id, parlokit::CallState::incoming));
        // The screens key on the active-call list, which the engine reports apart from the state.
        EXPECT_TRUE(waitFor(
            [&] { return container->read(parlokit::appCallStateProvider).activeCalls.contains(id); }));
        return id;
    }
    parlokit::Call call(const QString& id) { return container->read(parlokit::callControllerProvider, id); }
    parlokit::SingleCallNotifier& callNotifier(const QString& id) {
        return container->notifier(parlokit::callControllerProvider, id);
    }
    bool waitForState(const QString& id, parlokit::CallState state) {
        return advanceUntil(
            [&] { return talvano::callRecord(*container, id) && call(id).callState == state; });
    }
    bool waitFor(const std::function<bool()>& done) { return advanceUntil(done); }
    // Lets queued view updates run.
    void pump() { QTest::qWait(30); }
    std::size_t count(const std::string& op) { return entriesOf(op).size(); }
    talvano::CallViewKit kit() { return talvano::callViewKit(*container); }

    std::unique_ptr<QWidget> window;
};

} // namespace callpages
