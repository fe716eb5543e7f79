// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "call_view_screens.h"

#include "host/plugins/parlokit/parlokit_plugin.h"
#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/call_controller.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/library_context.h"
#include "parlokit/bindings/media_list_entries.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"
#include "parlokit/providers/call_providers.h"
#include "parlokit/providers/video_providers.h"
#include "parlokit/views/call_view.h"
#include "parlokit/views/texture_view.h"
#include "parlokit/views/video_surface.h"

#include "platform/parlo/parlosim.h"
#include "platform/state/state.h"
#include "screen_engine.h"
#include "talvano/pages/call_screen/detailed_call_control.h"
#include "talvano/pages/call_screen/video_call_view.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/state/localizations_provider.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace screens {

namespace {

// Sets no manual clock, unlike the scenario of the other call screens, so the waits here just let
// real time pass. The far end sends video, and at 15 frames a second three frames take about 200
// ms.
const char* const videoScenario = R"(
engine:
  frameRate: 15
  videoWidth: 640
  videoHeight: 360
  waitTimeoutMs: 20
registration:
  delayMs: 0
farEnds:
  default: {action: answer, ringAfterMs: 10, answerAfterMs: 30, video: true}
)";

// The engine, the plug-in and the container of one screen; made after the call view, it goes
// after it too, and ends the engine last.
class VideoCallHolder : public QObject {
public:
    explicit VideoCallHolder(QObject* parent) : QObject(parent) {}
    // The widgets use the container, and the container's state is fed by the engine, so they are
    // taken down in that order. After an early return the view is still null and deleting it does
    // nothing.
    ~VideoCallHolder() override {
        delete view.data(); // gone already when the window deleted it first
        container.reset();
        testsupport::resetEngineStandIn();
    }

    // Declared first and so destroyed last, after the engine that was started from it has been
    // reset.
    QTemporaryDir folder;
    platform::PluginRegistrar registrar;
    std::shared_ptr<host::ParlokitPlugin> plugin;
    std::unique_ptr<platform::ProviderContainer> container;
    // Clears itself when the window deletes the widget first, which keeps the destructor from
    // deleting it twice.
    QPointer<QWidget> view;
};

// Polls about every 10 ms with a nested event loop, so timers, queued events and painting go on
// meanwhile. The limit is real time, and the condition is tested once more at the end. It does not
// advance the engine's clock.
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

} // namespace

void videoCallViewScreen(ScreenContext& context) {
    // Static because the container made with it lives on in the window after this function
    // returns.
    static platform::NullLogger log;
    // The video views read the switch from the environment: the picture stands in place.
    qputenv("TALVANO_INSTANT_ANIMATIONS", "1");
    auto* layout = new QVBoxLayout(context.window);
    layout->setContentsMargins(0, 0, 0, 0);

    // Without a parent at first, so that a failed start below destroys it on return, and the
    // container and the engine with it.
    auto holder = std::make_unique<VideoCallHolder>(nullptr);
    if (!testsupport::writeEngineScenario(holder->folder.path(), videoScenario)) {
        return;
    }
    // The controller and the engine are shared by the whole process, so the demo of the other call
    // screens has to end before a second start. The extra reset covers the case where no demo was
    // running.
    endCallDemo();
    parlosim_reset();
    holder->plugin = host::ParlokitPlugin::registerWithRegistrar(holder->registrar);
    holder->container = std::make_unique<platform::ProviderContainer>(
        log, context.timers,
        std::vector<platform::Override>{
            parlokit::pluginRegistrarProvider.overrideWithValue(
                static_cast<const platform::PluginRegistrar*>(&holder->registrar)),
            talvano::callViewFactoryProvider.overrideWithValue(
                talvano::CallViewFactory(talvano::videoCallView))});
    platform::ProviderContainer& container = *holder->container;

    parlokit::AppClientController::init();
    if (!parlokit::AppClientController::start(holder->folder.path())) {
        return;
    }
    // The notifiers belong to this container, so it has to stay alive while the engine reports to
    // them; the holder sees to that.
    parlokit::AppClientController::loadNotifiers(container.notifier(parlokit::appCallStateProvider),
                                                 container.notifier(parlokit::appConfStateProvider),
                                                 container.notifier(parlokit::appPresenceStateProvider),
                                                 container.notifier(parlokit::appVideoStateProvider));
    parlokit::StringMap details =
        parlokit::ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
    details[QStringLiteral("Account.username")] = QStringLiteral("100");
    details[QStringLiteral("Account.hostname")] = QStringLiteral("demo.example");
    container.notifier(parlokit::appConfStateProvider).addAccount(details);
    parlokit::ConfigurationController::sendRegister(parlokit::fixedAccountId(), true);
    // The result is not checked: after 3 seconds without registration the screen goes on and
    // places the call anyway.
    runUntil(
        [&] {
            return container.read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId()).state ==
                   QLatin1String("REGISTERED");
        },
        3000);
    // The argument true asks for video as well; the audio screens pass false.
    const QString callId = parlokit::CallController::placeCallWithMedia(
        parlokit::fixedAccountId(), QStringLiteral("sip:600@demo.example"),
        parlokit::MediaListEntries::standard(true));
    // Waits for the far end's video, not just for an answer, so that the call screen is built for
    // a call that already has a picture.
    runUntil([&] { return container.read(parlokit::callControllerProvider, callId).isVideoReceiving; }, 3000);

    container.read(talvano::localizationsProvider)->load(talvano::AppLocale{context.lang, {}, {}});
    talvano::CallDetails far =
        talvano::CallDetails::unknown(QStringLiteral("600"), QStringLiteral("demo.example"));
    far.contact.id = 42;
    far.contact.contactType = talvano::ContactType::domainUsers;
    far.contact.displayName = context.lang == QStringLiteral("ru") ? QStringLiteral("Анна Петрова")
                                                                   : QStringLiteral("Anna Petrova");
    container.notifier(talvano::callDetailsProvider, callId).setState(far);
    // What the details pane shows: the call screen, with the video call view in its slot.
    auto* screen = new talvano::DetailedCallControl(container, context.window);
    layout->addWidget(screen);
    // The view sits deeper in the call screen, put there by the factory override above; findChild
    // searches all levels.
    auto* view = screen->findChild<parlokit::CallView*>();
    if (!view) {
        return;
    }
    // Keeps the whole call screen, not just the video view inside it, since all of it reads the
    // container.
    holder->view = screen;
    holder->setParent(context.window); // after the view: it goes after it

    // Must come before the wait: a hidden window is not painted, and the count of painted frames
    // would stay at zero.
    context.window->show();
    runUntil(
        [&] {
            // The texture and its surface may appear some time after the view, so both are tested
            // on each poll. Three painted frames show that the picture is moving; after 5 seconds
            // the screen is taken as it is.
            const parlokit::TextureView* texture = view->textureView();
            return texture && texture->surface() && texture->surface()->framesPainted() >= 3;
        },
        5000);
    // The window owns the holder by now; without the release it would be destroyed on return, and
    // the call screen with it.
    holder.release();
}

} // namespace screens
