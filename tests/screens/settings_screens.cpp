// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "settings_screens.h"

#include "contact_screens.h"
#include "screen_engine.h"

#include "platform/router/router.h"
#include "platform/state/state.h"
#include "platform/store/store.h"
#include "talvano/models/app_codec_adapter.h"
#include "talvano/models/design_adapter.h"
#include "talvano/models/engine_instance.h"
#include "talvano/pages/settings/settings_page.h"
#include "talvano/routes/get_routes.h"
#include "talvano/state/app_codecs_notifier.h"
#include "talvano/state/app_devices_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/buddy_storage_notifier.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/settings_hooks.h"
#include "talvano/state/settings_providers.h"
#include "talvano/state/sign_in_boxes.h"

#include <QObject>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace screens {

namespace {

// What one settings screen keeps until its window goes: the store, the container, the router.
class SettingsHolder : public QObject {
public:
    explicit SettingsHolder(QObject* parent) : QObject(parent) {}
    // The members are released by hand in the reverse order of their making: the router was built
    // from routes that read the container, and the container holds overrides that point at boxes
    // inside the store. Letting the store go first would leave those pointers dangling.
    ~SettingsHolder() override {
        router.reset();
        container.reset();
        store.reset();
    }

    // Declared first and so destroyed last, after the store that writes below it is gone.
    // QTemporaryDir then removes the directory with its content, so nothing carries over from one
    // screen to the next.
    QTemporaryDir folder;
    platform::NullLogger log;
    std::unique_ptr<platform::Store> store;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<platform::Router> router;
};

// Builds the whole state of a signed-in user in dependency order: store, overrides, container,
// session, router. The holder becomes a child of the window, so the caller gets a pointer it must
// not delete. Overrides passed in stand before the ones added here.
SettingsHolder* signedIn(ScreenContext& context, std::vector<platform::Override> overrides = {}) {
    auto* holder = new SettingsHolder(context.window);
    holder->store = platform::Store::open(holder->folder.path() + QStringLiteral("/persist"), holder->log);
    // Both adapters are registered before the first box is opened; keep new adapters above the
    // openBox calls as well.
    holder->store->registerAdapter(std::make_unique<talvano::AppCodecAdapter>());
    holder->store->registerAdapter(std::make_unique<talvano::DesignAdapter>());
    // The box stays owned by the store. Its address goes into an override below, which is why the
    // store has to outlive the container.
    platform::Box& settings = holder->store->openBox(QStringLiteral("settings"));
    (void)settings.put(QStringLiteral("lang"), context.lang);
    // Version and storage path are fixed values, so they don't vary with the machine the screen is
    // built on.
    auto instance = std::make_shared<talvano::EngineInstance>();
    instance->packageInfo = talvano::PackageInfo{QStringLiteral("1.4.0")};
    instance->appStorage.appData = QStringLiteral("/home/maria/.local/share/talvano");
    // The language is given in several places that must agree: the settings box, this provider,
    // the localizations loaded below and the spelling of the user's name.
    overrides.push_back(talvano::langCodeProvider.overrideWithValue(std::optional<QString>(context.lang)));
    overrides.push_back(talvano::settingsBoxProvider.overrideWithValue(&settings));
    overrides.push_back(
        talvano::codecsBoxProvider.overrideWithValue(&holder->store->openBox(QStringLiteral("codecs"))));
    overrides.push_back(
        talvano::userSubsBoxProvider.overrideWithValue(&holder->store->openBox(QStringLiteral("user_subs"))));
    overrides.push_back(talvano::userDevicesBoxProvider.overrideWithValue(
        &holder->store->openBox(QStringLiteral("user_devs"))));
    overrides.push_back(talvano::engineHomePathProvider.overrideWithValue(
        talvano::EngineHomePath{[] { return QStringLiteral("/home/maria"); }}));
    overrides.push_back(talvano::engineInstanceProvider.overrideWithValue(instance));
    // The container takes the overrides in its constructor, so the list has to be complete by this
    // line.
    holder->container = std::make_unique<platform::ProviderContainer>(holder->log, context.timers, overrides);
    auto& container = *holder->container;
    // Design, icons and texts are set up here, before signedIn returns and so before show()
    // constructs the page.
    container.read(talvano::designStorageProvider)->setDesign();
    container.read(talvano::iconStorageProvider)->setDesign();
    container.read(talvano::localizationsProvider)
        ->forWindow(talvano::TalvanoLocalizations::Window::main, context.lang);
    auto session = std::make_shared<talvano::AuthorizationData>();
    session->userName = QStringLiteral("maria.ivanova");
    // Only the exact code "ru" gives the Cyrillic spelling; any other language gets the Latin one.
    session->userDisplayName = context.lang == QStringLiteral("ru") ? QStringLiteral("Мария Иванова")
                                                                    : QStringLiteral("Maria Ivanova");
    session->domainName = QStringLiteral("demo.talvano.test");
    container.notifier(talvano::authorizationDataProvider).setState(session);
    // The codec list is seeded by hand as pairs of name and kind, so this step needs no running
    // engine. The five entries are all of kind AUDIO.
    container.notifier(talvano::appCodecsProvider)
        .seedFromEngine({{QStringLiteral("G.722/16000"), QStringLiteral("AUDIO")},
                         {QStringLiteral("Opus/48000"), QStringLiteral("AUDIO")},
                         {QStringLiteral("G.711a/8000"), QStringLiteral("AUDIO")},
                         {QStringLiteral("G.711u/8000"), QStringLiteral("AUDIO")},
                         {QStringLiteral("speex/16000"), QStringLiteral("AUDIO")}});
    // Built last because getRoutes takes the finished container.
    holder->router = std::make_unique<platform::Router>(holder->log, talvano::getRoutes(container));
    return holder;
}

// Puts the page into the window without margins, so it reaches the edges. A widget accepts one
// layout only, so this may run once per window. The page is handed references to the holder's
// container and router, not copies; with std::nullopt it is opened without a section.
void show(ScreenContext& context, SettingsHolder* holder, std::optional<QString> section) {
    auto* layout = new QVBoxLayout(context.window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new talvano::settings_pages::Settings(*holder->container, *holder->router, std::move(section)));
}

} // namespace

void settingsMenuScreen(ScreenContext& context) {
    show(context, signedIn(context), std::nullopt);
}

void settingsCommonScreen(ScreenContext& context) {
    show(context, signedIn(context), QStringLiteral("common"));
}

void settingsAudioScreen(ScreenContext& context) {
    // The device lists come from the engine stand-in the call screens run.
    startCallDemo();
    // The devices are chosen between signedIn() and show(): the notifier needs the container, and
    // the page is to find the choice already made when it is constructed.
    auto* holder = signedIn(context);
    auto& devices = holder->container->notifier(talvano::appDevicesProvider);
    (void)devices.updateCaptureDevice(QStringLiteral("USB headset microphone"));
    (void)devices.updatePlaybackDevice(QStringLiteral("Default speakers"));
    show(context, holder, QStringLiteral("audio"));
}

void settingsCodecsScreen(ScreenContext& context) {
    show(context, signedIn(context), QStringLiteral("codecs"));
}

void settingsNotificationsScreen(ScreenContext& context) {
    std::vector<platform::Override> users;
    // The users' book goes in through the parameter because overrides can't be added through
    // signedIn's result: the container is already built by then.
    users.push_back(demoUsersBook());
    auto* holder = signedIn(context, std::move(users));
    auto& buddies =
        holder->container->notifier(talvano::buddyStorageProvider(talvano::SipNotificationType::presence));
    for (const char* who : {"ivanova", "petrov", "jmiller", "tbrown", "kwong"}) {
        buddies.buddyAction(QString::fromLatin1(who) + QStringLiteral("@demo.talvano.test"), true);
    }
    show(context, holder, QStringLiteral("notifications"));
}

void settingsAboutScreen(ScreenContext& context) {
    show(context, signedIn(context), QStringLiteral("about"));
}

} // namespace screens
