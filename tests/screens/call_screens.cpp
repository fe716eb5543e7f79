// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "call_screens.h"
#include "screen_engine.h"

#include "host/plugins/parlokit/parlokit_plugin.h"
#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/call_controller.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/library_context.h"
#include "parlokit/bindings/media_list_entries.h"
#include "parlokit/bindings/video_notifier.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"
#include "parlokit/providers/call_providers.h"
#include "parlokit/providers/video_providers.h"
#include "platform/parlo/parlosim.h"
#include "talvano/pages/active_calls/active_calls_expansion_panel.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/pages/call_screen/detailed_call_control.h"
#include "talvano/pages/call_screen/video_call_view.h"
#include "talvano/pages/dialer/dialer.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace screens {

namespace {

// One engine stand-in and one main-window state for every call screen of the run: the
// engine starts once per process. Each screen first ends the calls of the one before. The
// call screen gets the application's video call view and the video plug-in.
struct CallDemo {
    // The path of this folder goes both to the scenario writer and to start(); the directory is
    // removed together with the demo.
    QTemporaryDir folder;
    platform::NullLogger log;
    // Virtual time for the container's timers, apart from the engine's clock: settle() moves the
    // engine, and outgoing() moves these timers.
    platform::VirtualTimerFactory timers{log};
    platform::PluginRegistrar registrar;
    std::shared_ptr<host::ParlokitPlugin> plugin = host::ParlokitPlugin::registerWithRegistrar(registrar);
    // Filled in the constructor's body. It is given the log, the timers and a bare pointer to the
    // registrar, so it must go before them; the destructor resets it by hand.
    std::unique_ptr<platform::ProviderContainer> container;

    // The order matters: the scenario is written before start() is given its folder, the container
    // exists before its notifiers are handed over, and the account is added before it registers.
    CallDemo() {
        (void)testsupport::writeEngineScenario(folder.path(), R"(
engine:
  manualClock: true
  waitTimeoutMs: 10
  answerDelayMs: 20
registration:
  delayMs: 20
devices:
  video: ["Integrated camera"]
farEnds:
  default: {action: answer, ringAfterMs: 60, answerAfterMs: 120}
)");
        container = std::make_unique<platform::ProviderContainer>(
            log, timers,
            std::vector<platform::Override>{parlokit::pluginRegistrarProvider.overrideWithValue(
                                                static_cast<const platform::PluginRegistrar*>(&registrar)),
                                            talvano::callViewFactoryProvider.overrideWithValue(
                                                talvano::CallViewFactory(talvano::videoCallView))});
        parlokit::AppClientController::init();
        (void)parlokit::AppClientController::start(folder.path());
        parlokit::AppClientController::loadNotifiers(container->notifier(parlokit::appCallStateProvider),
                                                     container->notifier(parlokit::appConfStateProvider),
                                                     container->notifier(parlokit::appPresenceStateProvider),
                                                     container->notifier(parlokit::appVideoStateProvider));
        auto& conf = container->notifier(parlokit::appConfStateProvider);
        // Starts from the SIP template and replaces just the user name and the host, so every
        // other key keeps the template's value.
        parlokit::StringMap details =
            parlokit::ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
        details[QStringLiteral("Account.username")] = QStringLiteral("100");
        details[QStringLiteral("Account.hostname")] = QStringLiteral("demo.example");
        conf.addAccount(details);
        parlokit::ConfigurationController::sendRegister(parlokit::fixedAccountId(), true);
        // Registration is delayed by 20 ms of engine time, and the engine's clock stands still
        // unless advanced. 200 gives it twenty steps of 10 ms, well past the delay.
        settle(200);
    }

    // Lets the engine's clock run, delivering what falls due.
    void settle(int ms) {
        // Time moves in whole steps of 10 ms, rounded up: settle(20) makes two steps, settle(25)
        // would make three, and zero makes none.
        for (int elapsed = 0; elapsed < ms; elapsed += 10) {
            parlosim_advance(10);
            QElapsedTimer wait;
            wait.start();
            // Each step also spends at least 12 ms of real time on the event loop, so that events
            // queued shortly after the advance are still delivered in that step. settle(200)
            // therefore takes at least 240 ms.
            while (wait.elapsed() < 12) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        }
    }
    // The limit counts engine time, not real time: the default 3000 allows 150 rounds of 20 ms.
    // The condition is tested before each round and once more at the end, so a change in the last
    // round still counts, and a condition that already holds costs no wait.
    bool until(const std::function<bool()>& done, int maxMs = 3000) {
        for (int elapsed = 0; elapsed < maxMs && !done(); elapsed += 20) {
            settle(20);
        }
        return done();
    }
    // The calls are ended while the container is still there, because calls() reads it and the
    // wait relies on the state it holds.
    ~CallDemo() {
        endAllCalls();
        container.reset();
    }
    parlokit::AppCallState calls() { return container->read(parlokit::appCallStateProvider); }

    // Hanging up only asks for the end; the wait then runs the clock until the call list is empty
    // and the conference is gone as well. With no calls it returns at once.
    void endAllCalls() {
        // calls() returns a copy, which the loop keeps alive, so changes to the state during the
        // hang-ups do not disturb the iteration.
        for (const auto& id : calls().activeCalls) {
            (void)parlokit::CallController::hangUp(parlokit::fixedAccountId(), id);
        }
        (void)until([&] { return calls().activeCalls.isEmpty() && !calls().conferenceId; });
    }
    // Must run first in each screen, since the container is shared: calls, language, typed number
    // and pad visibility would otherwise carry over from the screen before.
    void prepare(ScreenContext& context) {
        endAllCalls();
        container->read(talvano::localizationsProvider)->load(talvano::AppLocale{context.lang, {}, {}});
        // dialPadScreen leaves 201 here, which would show up in the next dial pane.
        container->notifier(talvano::dialNumberProvider).setState(QString());
        container->notifier(talvano::dialpadVisibilityProvider).setState(true);
    }
    // An empty name keeps the details of an unknown caller, number and host only. A given name
    // turns the caller into a domain user; all named callers share the id 42.
    void describe(const QString& id, const QString& name, const QString& number) {
        talvano::CallDetails details = talvano::CallDetails::unknown(number, QStringLiteral("demo.example"));
        if (!name.isEmpty()) {
            details.contact.id = 42;
            details.contact.contactType = talvano::ContactType::domainUsers;
            details.contact.displayName = name;
        }
        container->notifier(talvano::callDetailsProvider, id).setState(details);
    }
    // Returns when the call is current or the waits run out; the results of the waits are ignored.
    // The far end answers 120 ms of engine time after the call, so a normal wait takes a few
    // rounds.
    QString outgoing(const QString& number, const QString& name = QString(), bool join = false) {
        const QString id = parlokit::CallController::placeCallWithMedia(
            parlokit::fixedAccountId(), QStringLiteral("sip:%1@demo.example").arg(number),
            parlokit::MediaListEntries::standard(false));
        describe(id, name, number);
        (void)until([&] { return calls().activeCalls.contains(id); });
        if (join) {
            // Set before the wait for the answer, so that it is in place when the call becomes
            // current.
            container->notifier(parlokit::callControllerProvider, id)
                .setEstablishedOperation(parlokit::CallEstablishedOperation::addToConference);
        }
        (void)until([&] { return talkingNow(id); });
        // Moves running timers on by 1 minute 23 seconds without waiting. The timers are shared,
        // so with two outgoing calls a timer started during the first sees 166 seconds in all.
        timers.advance(std::chrono::seconds(83));
        return id;
    }
    // The number is pasted into the JSON text as it is, so it must hold no quotes or backslashes.
    // Unlike outgoing(), this waits just for the call's record to appear and does not answer, so
    // the call stays incoming.
    QString incoming(const QString& number, const QString& name) {
        char* reply = parlosim_command((R"({"cmd":"incomingCall","video":false,"from":"sip:)" +
                                        number.toStdString() + R"(@demo.example"})")
                                           .c_str());
        const auto json = nlohmann::json::parse(reply);
        parlosim_free(reply);
        const QString id = QString::fromStdString(json.value("callId", std::string()));
        describe(id, name, number);
        (void)until([&] { return talvano::callRecord(*container, id).has_value(); });
        return id;
    }
    // A call without a record counts as not talking, so it can be polled before the record
    // appears.
    bool talkingNow(const QString& id) {
        const auto call = talvano::callRecord(*container, id);
        return call && call->callState == parlokit::CallState::current;
    }
};

// A plain pointer rather than a static object, so that the end comes from endCallDemo() and not
// from static destruction.
CallDemo* demoInstance = nullptr;

// Builds the demo on first use and again after endCallDemo(). A rebuilt demo registers the routine
// a second time, which does no harm: endCallDemo() returns when there is nothing to end.
CallDemo& demo() {
    if (!demoInstance) {
        demoInstance = new CallDemo;
        qAddPostRoutine(endCallDemo);
    }
    return *demoInstance;
}

// The window must not have a layout yet, as Qt refuses a second one.
QVBoxLayout* fill(QWidget* window) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// The home screen's lower part: the active calls above the dial pane.
void homeBottom(ScreenContext& context) {
    // The stretch takes the spare height, which keeps the panel and the dial pane at the bottom.
    auto* layout = fill(context.window);
    layout->addStretch();
    layout->addWidget(new talvano::ActiveCallsExpansionPanel(*demo().container, context.window));
    auto* dialer = new talvano::Dialer(*demo().container, context.window);
    dialer->setFixedHeight(talvano::Dialer::paneHeight);
    layout->addWidget(dialer);
}

void callScreen(ScreenContext& context) {
    fill(context.window)->addWidget(new talvano::DetailedCallControl(*demo().container, context.window));
}

} // namespace

void dialPadScreen(ScreenContext& context) {
    demo().prepare(context);
    // Comes after prepare(), which clears the number.
    demo().container->notifier(talvano::dialNumberProvider).setState(QStringLiteral("201"));
    homeBottom(context);
}

void activeCallsScreen(ScreenContext& context) {
    demo().prepare(context);
    (void)demo().outgoing(QStringLiteral("301"));
    // The hold below needs a call in progress, and outgoing() has waited for that. The last call
    // is left ringing, so the list shows an unnamed call, a held one and an incoming one.
    const QString held = demo().outgoing(QStringLiteral("205"), QStringLiteral("Maria Petrova"));
    demo().container->notifier(parlokit::callControllerProvider, held).changeHold();
    (void)demo().until(
        [&] { return talvano::callRecord(*demo().container, held)->callState == parlokit::CallState::hold; });
    (void)demo().incoming(QStringLiteral("201"), QStringLiteral("Ann Smirnova"));
    homeBottom(context);
}

void incomingCallScreen(ScreenContext& context) {
    demo().prepare(context);
    (void)demo().incoming(QStringLiteral("201"), QStringLiteral("Ann Smirnova"));
    callScreen(context);
}

void callOnHoldScreen(ScreenContext& context) {
    demo().prepare(context);
    const QString id = demo().outgoing(QStringLiteral("205"), QStringLiteral("Maria Petrova"));
    demo().container->notifier(parlokit::callControllerProvider, id).changeHold();
    (void)demo().until(
        [&] { return talvano::callRecord(*demo().container, id)->callState == parlokit::CallState::hold; });
    callScreen(context);
}

void dtmfDialogScreen(ScreenContext& context) {
    demo().prepare(context);
    (void)demo().outgoing(QStringLiteral("205"), QStringLiteral("Maria Petrova"));
    callScreen(context);
    auto* screen = context.window->findChild<talvano::DetailedCallControl*>();
    // The window is shown first, so that the dialog opens over a visible call screen.
    context.window->show();
    screen->body()->onAction(talvano::ActionType::dtmf);
}

void transferDialogScreen(ScreenContext& context) {
    demo().prepare(context);
    (void)demo().outgoing(QStringLiteral("205"), QStringLiteral("Maria Petrova"));
    callScreen(context);
    auto* screen = context.window->findChild<talvano::DetailedCallControl*>();
    context.window->show();
    screen->body()->onAction(talvano::ActionType::transfer);
}

// Just the second call carries the join operation. The screen is built after the conference id
// appears, so it starts out as a conference and not as two calls.
void conferenceScreen(ScreenContext& context) {
    demo().prepare(context);
    (void)demo().outgoing(QStringLiteral("205"), QStringLiteral("Maria Petrova"));
    (void)demo().outgoing(QStringLiteral("206"), QStringLiteral("Oleg Ivanov"), true);
    (void)demo().until([&] { return demo().calls().conferenceId.has_value(); });
    callScreen(context);
}

void startCallDemo() {
    (void)demo();
}

// The state and the engine go with the application object, before the statics.
void endCallDemo() {
    // Reached from the application's post routine and from videoCallViewScreen(), possibly with no
    // demo made or with one already ended.
    if (!demoInstance) {
        return;
    }
    // The demo goes first, because its destructor still hangs up calls through the running engine.
    // Shutdown and the two resets follow, so that a later start finds a fresh engine and
    // controller.
    delete demoInstance;
    demoInstance = nullptr;
    parlokit::LibraryContext::shutdown();
    parlosim_reset();
    parlokit::AppClientControllerTestAccess::reset();
}

} // namespace screens
