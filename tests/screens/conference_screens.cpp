// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "conference_screens.h"
#include "screen_engine.h"

#include "host/plugins/parlokit/parlokit_plugin.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/video_notifier.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"
#include "parlokit/providers/call_providers.h"
#include "parlokit/providers/conference_state_notifier.h"
#include "parlokit/views/call_view.h"
#include "parlokit/views/texture_view.h"
#include "parlokit/views/video_surface.h"
#include "platform/store/fixed_key_provider.h"
#include "platform/store/store.h"
#include "platform/windows/window_hub.h"
#include "talvano/main/app_hooks.h"
#include "talvano/main/app_instance.h"
#include "talvano/main_window/main_window_hooks.h"
#include "talvano/pages/call_screen/detailed_call_control.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdint>
#include <functional>
#include <memory>

namespace screens {

namespace {

// Colleagues 102 and 103 answer with video; the user's camera is the stand-in's.
const char* const conferenceScenario = R"(
engine:
  frameRate: 15
  videoWidth: 640
  videoHeight: 360
  waitTimeoutMs: 20
  answerDelayMs: 20
registration:
  delayMs: 0
devices:
  video: ["Integrated camera"]
farEnds:
  default: {action: answer, ringAfterMs: 10, answerAfterMs: 30, video: true}
)";

// Polls `done` about every 10 ms while a local event loop keeps timers and queued work going. The
// condition is asked once more at the end, so it must have no side effects, and a result that
// arrives in the last pass still counts. With a limit of 5000 that makes at most about 500 passes;
// the limit is looked at only between passes.
bool runUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// The main window's instance of one screen, its profile and engine; goes with the screen's
// window, the call screen first, the engine last.
class ConferenceHolder : public QObject {
public:
    // The order matters: the screen uses the instance's state, and the instance uses the engine.
    // The screen pointer is null if the window has already deleted its child, and deleting null
    // does nothing.
    ~ConferenceHolder() override {
        delete screen.data();
        hub.reset();
        // Four short event loop passes let events queued by the teardown run while the engine is
        // still there; the reset comes only after them.
        for (int i = 0; i < 4; ++i) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec();
        }
        testsupport::resetEngineStandIn();
    }

    // Declared first and so destroyed last: the profile's directory is removed after the hub that
    // works in it has gone.
    QTemporaryDir support;
    std::unique_ptr<platform::WindowHub> hub;
    // Not owned: the window factory sets it, and the hub holds the instance. It dangles once the
    // hub is reset.
    talvano::AppInstance* instance = nullptr;
    QPointer<QWidget> screen;
};

// The language the profile starts in, as an earlier run left it in the settings.
bool startIn(const QString& support, const QString& lang) {
    // False when the store does not open or the value is not written; the caller then leaves the
    // window empty. This has to run before the instance starts, since the language is read from
    // the profile.
    platform::NullLogger log;
    auto store = platform::Store::open(support + QStringLiteral("/persist"), log);
    return store && store->openBox(QStringLiteral("settings")).put(QStringLiteral("lang"), lang);
}

} // namespace

// Takes the steps of a real session in order: profile, instance, sign-in, registration, two calls,
// conference, call screen, layout. Each step needs the state left by the one before, so the waits
// between them are bounded and a failed one returns early. Until the end the holder belongs to the
// local unique_ptr, so an early return tears down the instance and the engine and leaves the
// window blank.
void conferenceLayoutScreen(ScreenContext& context, parlokit::ConferenceLayout layout) {
    auto* column = new QVBoxLayout(context.window);
    column->setContentsMargins(0, 0, 0, 0);
    endCallDemo(); // one engine per process
    parlosim_reset();

    auto holder = std::make_unique<ConferenceHolder>();
    const QString support = holder->support.path();
    if (!startIn(support, context.lang)) {
        return;
    }
    auto hooks = std::make_shared<talvano::AppHooks>();
    hooks->registerPlugins = [](platform::PluginRegistrar& registrar) {
        host::ParlokitPlugin::registerWithRegistrar(registrar);
    };
    hooks->applicationSupport = support;
    hooks->version = QStringLiteral("1.0.0");
    hooks->pbxHost = QStringLiteral("127.0.0.1:9"); // nothing here asks the PBX
    hooks->storeKeys = [](const talvano::AppData&, platform::Logger&) {
        return std::make_unique<platform::FixedKeyProvider>(QByteArray(32, 'k'));
    };
    // Does nothing, so that an exit requested by the instance does not end the process that draws
    // the screens.
    hooks->exit = [](int) {};
    // Only the call screen is shown: the root view does what the application's does for the
    // look and the language, without its pages.
    hooks->rootView = [](const talvano::RootViewContext& root) {
        root.container.read(talvano::iconStorageProvider)->setDesign();
        root.container.read(talvano::designStorageProvider)->setDesign();
        root.container.read(talvano::localizationsProvider)
            ->forWindow(talvano::TalvanoLocalizations::Window::main,
                        root.container.read(talvano::langCodeProvider));
        return new QWidget(root.window);
    };
    // Points into the holder on the heap, not at the local unique_ptr, so the factory's target
    // stays valid after the holder is released to the window.
    talvano::AppInstance** made = &holder->instance;
    holder->hub = std::make_unique<platform::WindowHub>(
        [hooks, made](platform::WindowHub& hub, platform::WindowId id, QStringList arguments) {
            auto instance = talvano::AppInstance::start(hub, id, std::move(arguments), hooks);
            *made = static_cast<talvano::AppInstance*>(instance.get());
            return instance;
        });
    holder->hub->startMain({QStringLiteral("talvano")});
    // The instance is asked for its data directory only once it has started, as the condition
    // stops at the first failure. The scenario has to be written before `initParlo` below, so that
    // the engine finds it when it starts.
    if (!runUntil([&] { return holder->instance && holder->instance->started(); }, 5000) ||
        !testsupport::writeEngineScenario(holder->instance->engineInstance()->appStorage.appData,
                                          conferenceScenario)) {
        return;
    }
    platform::ProviderContainer& container = *holder->instance->container();
    auto& app = container.notifier(talvano::appStateControllerProvider);

    // Signed in, the engine started and the account registered, as after a sign-in.
    auto session = std::make_shared<talvano::AuthorizationData>();
    session->userName = QStringLiteral("101");
    session->userDisplayName = QStringLiteral("Alex Morgan");
    session->domainName = QStringLiteral("demo.example");
    container.notifier(talvano::authorizationDataProvider).setState(session);
    if (app.initParlo() != talvano::ParloLoadStatus::active) {
        return;
    }
    // Starts from the SIP template and replaces only user and host; the other settings keep the
    // template's values.
    parlokit::StringMap details =
        parlokit::ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
    details[QStringLiteral("Account.username")] = QStringLiteral("101");
    details[QStringLiteral("Account.hostname")] = QStringLiteral("demo.example");
    container.notifier(parlokit::appConfStateProvider).addAccount(details);
    // The call only asks for the registration. The answer arrives through the event loop and is
    // read back from the account's state, hence the wait.
    parlokit::ConfigurationController::sendRegister(parlokit::fixedAccountId(), true);
    if (!runUntil(
            [&] {
                return container.read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId())
                           .state == QLatin1String("REGISTERED");
            },
            5000)) {
        return;
    }

    // Two video calls, the second joined into a conference with the first.
    const QString first = app.placeCall(
        talvano::CallDetails::unknown(QStringLiteral("102"), QStringLiteral("demo.example")), nullptr, true);
    // The second call is placed only when this one is current, as there must be an established
    // call to join. The scenario answers after 30 ms, far within the limit.
    if (!runUntil(
            [&] {
                return container.read(parlokit::callControllerProvider, first).callState ==
                       parlokit::CallState::current;
            },
            5000)) {
        return;
    }
    const QString second = app.placeCall(
        talvano::CallDetails::unknown(QStringLiteral("103"), QStringLiteral("demo.example")), nullptr, true);
    // Set right after placing the call, with no wait in between, so the operation is in place
    // before the answer is handled.
    container.notifier(parlokit::callControllerProvider, second)
        .setEstablishedOperation(parlokit::CallEstablishedOperation::addToConference);
    if (!runUntil([&] { return container.read(parlokit::appCallStateProvider).conferenceId.has_value(); },
                  5000)) {
        return;
    }
    // The wait above succeeded only with an id present, so the optional can be read without
    // another check.
    const QString conference = *container.read(parlokit::appCallStateProvider).conferenceId;

    // The call screen the home screen puts into the details pane.
    container.read(talvano::homeScreenHooksProvider).showCallScreenInDetails();
    // The cast gives null if the pane is empty or holds another widget; nothing has been put into
    // the window by then.
    auto* screen =
        qobject_cast<talvano::DetailedCallControl*>(container.read(talvano::detailsProvider).data());
    if (!screen) {
        return;
    }
    // Adding the widget makes it a child of the window, which deletes it from now on; the holder
    // only watches it.
    column->addWidget(screen);
    holder->screen = screen;
    holder->setParent(context.window); // after the screen: it goes after it
    // The window owns the holder from here on; the plain pointer serves the lambdas below.
    ConferenceHolder* kept = holder.release();
    context.window->show();

    auto& state = container.notifier(parlokit::conferenceControllerProvider, conference);
    state.switchLayout(layout);
    // Looks the view up again at each call, because it may be replaced while the event loop runs.
    // Null until there is a view that shows a conference.
    const auto view = [&]() -> parlokit::CallView* {
        auto* found = kept->screen ? kept->screen->findChild<parlokit::CallView*>() : nullptr;
        return found && found->isConferenceView() ? found : nullptr;
    };
    // Shown once three labels stand over a picture composed in the chosen layout.
    runUntil(
        [&] {
            parlokit::CallView* shown = view();
            const parlokit::TextureView* texture = shown ? shown->textureView() : nullptr;
            return texture && texture->surface() && texture->surface()->framesPainted() >= 3 &&
                   texture->participantLabels().size() == 3 && state.state().layout == layout;
        },
        8000);
    // The count to measure from, taken after the layout is in place; 0 if there is no surface.
    const std::uint64_t painted = [&]() -> std::uint64_t {
        const parlokit::TextureView* texture = view() ? view()->textureView() : nullptr;
        return texture && texture->surface() ? texture->surface()->framesPainted() : 0;
    }();
    // A few frames more, so the picture is one composed after the layout changed.
    runUntil(
        [&] {
            // With 3 frames painted before, this waits for the 7th, about 0.27 s at the scenario's
            // 15 frames a second. The result is not used: after the limit the screen stays as it
            // is.
            const parlokit::TextureView* texture = view() ? view()->textureView() : nullptr;
            return texture && texture->surface() && texture->surface()->framesPainted() >= painted + 4;
        },
        3000);
}

} // namespace screens
