/*
 * Brings up one window's instance and takes it down again. start creates the object and launches
 * run, which goes through initMain or initChild; both set up the engine context, let initCommon
 * create the log and timers, and end in finish, which builds the container and then the views. The
 * main instance also opens the store and hands its services to the container through
 * mainOverrides. Start-up can wait on tasks while the window closes, so the coroutines are static
 * and carry a weak flag beside the instance pointer. Teardown in the destructor runs from the
 * views back to the store.
 */
#include "talvano/main/app_instance.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/library_context.h"
#include "parlokit/providers/video_providers.h"
#include "platform/async/qt_timer_factory.h"
#include "platform/async/spawn.h"
#include "platform/json/json_text.h"
#include "platform/store/keychain_key_provider.h"
#include "talvano/components/loading_overlay.h"
#include "talvano/icons/application_icon.h"
#include "talvano/icons/png_asset_icon.h"
#include "talvano/main/detect_window_type.h"
#include "talvano/main/main_home_pane_slots.h"
#include "talvano/main/main_store.h"
#include "talvano/main_window/main_window_hooks.h"
#include "talvano/main_window/min_window_height.h"
#include "talvano/main_window/system_tray_provider.h"
#include "talvano/models/new_engine_request.h"
#include "talvano/pages/call_screen/detailed_call_control.h"
#include "talvano/pages/call_screen/video_call_view.h"
#include "talvano/pages/contacts/contact_file_sending.h"
#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/pages/root/communicator_app.h"
#include "talvano/pages/root/root_view_hooks.h"
#include "talvano/pages/settings/settings_services.h"
#include "talvano/state/api_providers.h"
#include "talvano/state/app_codecs_notifier.h"
#include "talvano/state/app_devices_notifier.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/app_state_services.h"
#include "talvano/state/campaign/campaign_providers.h"
#include "talvano/state/chat_store_service.h"
#include "talvano/state/chats_notifier.h"
#include "talvano/state/contact_sources.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/file_transfer_manager_notifier.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/notification_center_notifier.h"
#include "talvano/state/settings_hooks.h"
#include "talvano/state/settings_keys.h"
#include "talvano/state/settings_providers.h"
#include "talvano/state/sign_in_boxes.h"
#include "talvano/state/sip_registration.h"
#include "talvano/state/window_link_provider.h"
#include "talvano/utils/app_log_init.h"
#include "talvano/utils/app_log_message_forwarder.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

namespace talvano {

namespace {

// Lines written before the window's log exists, or when it never will.
void printLine(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    // The explicit length writes a line with an embedded null whole.
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A number as the log has always written it: whole values keep their ".0".
QString decimal(double value) {
    // For example 1920 is formatted as "1920" and becomes "1920.0", while 1.25 stays as it is. A
    // number in exponent form gets no suffix.
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

// The start arguments for the log: the session in a start request stays out.
QString loggedArguments(const QStringList& arguments) {
    QStringList shown = arguments;
    // Argument 2 is the JSON request that initChild parses. Its parent object loses "authData" and
    // the request is written out again; with fewer arguments there is nothing to strip.
    if (shown.size() >= 3) {
        try {
            platform::Json request = platform::parseJson(shown.at(2));
            if (request.is_object()) {
                if (const auto parent = request.find("parent");
                    parent != request.end() && parent->is_object()) {
                    parent->erase("authData");
                }
                shown[2] = platform::dumpJsonText(request);
            }
        } catch (const std::exception&) {
            // Not JSON: nothing in it is a request of ours.
        }
    }
    return QStringLiteral("[") + shown.join(QStringLiteral(", ")) + QStringLiteral("]");
}

QString applicationSupportFolder(const AppHooks& hooks) {
    if (!hooks.applicationSupport.isEmpty()) {
        return hooks.applicationSupport;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// A profile in a folder of its own has a keyring entry of its own: its key never
// replaces the key of the user's usual profile.
QString keychainEntry(const AppData& folders) {
    // For example a profile in /tmp/p uses the entry "auth_data /tmp/p", while the usual folder,
    // or a platform that reports none, uses plain "auth_data".
    const QString usual = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (usual.isEmpty() || QDir(usual).absolutePath() == folders.appData) {
        return QStringLiteral("auth_data");
    }
    return QStringLiteral("auth_data ") + folders.appData;
}

std::unique_ptr<platform::StoreKeyProvider> defaultStoreKeys(const AppData& folders, platform::Logger& log) {
    // The key file lies outside the store folder, so a copy of the store alone
    // does not carry its key.
    struct KeychainWithFile final : platform::StoreKeyProvider {
        KeychainWithFile(const AppData& folders, platform::Logger& log)
            : file(folders.appData + QStringLiteral("/keys/auth_data.key"), log, folders.appDatabase),
              keychain(QStringLiteral("talvano"), keychainEntry(folders), file, log) {}
        QCoro::Task<std::optional<QByteArray>> key() override { return keychain.key(); }
        // The file provider must stay declared before the keychain: members are constructed in
        // this order, and the keychain's constructor is given the file provider.
        platform::KeyFileProvider file;
        platform::KeychainKeyProvider keychain;
    };
    return std::make_unique<KeychainWithFile>(folders, log);
}

// The task keeps a reference to ref, so ref must live until the task ends.
QCoro::Task<void> initNotificationCenter(platform::Ref& ref) {
    co_await ref.notifier(notificationCenterControllerProvider).init();
}

QWidget* placeholderPage(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without this QLabel guesses the format and could render markup in the text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

std::unique_ptr<platform::WindowInstance> AppInstance::start(platform::WindowHub& hub,
                                                             platform::WindowId windowId,
                                                             QStringList arguments,
                                                             std::shared_ptr<const AppHooks> hooks) {
    std::unique_ptr<AppInstance> instance(
        new AppInstance(hub, windowId, std::move(arguments), std::move(hooks)));
    // A QCoro task runs at once up to its first real wait, so part of the start-up is done before
    // start returns; the rest goes on from the event loop. The flag is passed as a weak pointer,
    // which lets the task notice that the instance has been destroyed.
    auto running = run(instance.get(), instance->_alive);
    (void)running; // frees itself; every step checks that the instance still lives
    return instance;
}

// The registrar is filled for the main window alone, but finish puts it into the container of a
// sub-window too, where it is empty.
AppInstance::AppInstance(platform::WindowHub& hub, platform::WindowId windowId, QStringList arguments,
                         std::shared_ptr<const AppHooks> hooks)
    : _link(hub, windowId), _arguments(std::move(arguments)), _hooks(std::move(hooks)) {
    // The host's plug-ins serve the main window, registered before its code runs.
    if (windowId == platform::mainWindowId && _hooks->registerPlugins) {
        _hooks->registerPlugins(_registrar);
    }
}

AppInstance::~AppInstance() {
    *_alive = false;
    // The views first: their subscriptions and tasks lean on the container.
    delete _rootView.data();
    // The call screen was built on the container, so it has to go before the container does.
    // Deleting null is harmless when the screen was not opened.
    delete _callScreen.data();
    // The engine holds this container's notifiers as its listeners: no callback may
    // reach them once they are gone.
    if (_container && _container->contains(appStateControllerProvider) &&
        _container->read(appStateControllerProvider).parloLoadStatus == ParloLoadStatus::active) {
        parlokit::LibraryContext::shutdown();
    }
    // The container was given the log, the timers and the raw window controller pointer, so it is
    // released before them.
    _container.reset();
    _windowController.reset();
    _timers.reset();
    _qtMessages.reset();
    // The relay is shared with the frame of initMain and can outlive this object; clearing its
    // target first keeps it from pointing at a destroyed log.
    _relay->setTarget(nullptr);
    _log.reset();
    // Last, because the container's overrides and the log's level reader hold pointers to the
    // store's boxes.
    _store.reset();
}

LoadingOverlay* AppInstance::loadingOverlay() const {
    return _overlay.data();
}

// Nobody awaits this task, so an exception has to be turned into a visible failure here. The
// instance is touched in the handler only while it still lives, and isMain was copied into the
// frame beforehand.
QCoro::Task<void> AppInstance::run(AppInstance* self, std::weak_ptr<bool> alive) {
    const bool isMain = self->_link.windowId() == platform::mainWindowId;
    try {
        auto starting = isMain ? initMain(self, alive) : initChild(self, alive);
        (void)co_await std::move(starting);
    } catch (...) {
        if (!alive.expired()) {
            self->fail(isMain ? 1 : 0, QStringLiteral("error while starting window %1: %2")
                                           .arg(self->_link.windowId())
                                           .arg(platform::exceptionText(std::current_exception())));
        }
    }
}

// Prepares the main window in dependent steps: store, engine context, log, window controller,
// container, and last the visible window. A false result means that the instance is gone or that
// fail has already reported the error, so run has nothing to add.
QCoro::Task<bool> AppInstance::initMain(AppInstance* self, std::weak_ptr<bool> alive) {
    // Window 0 is the main window whatever its arguments say.
    self->_windowType = WindowType::main;
    const AppData folders = AppData::init(applicationSupportFolder(*self->_hooks));

    // Held in this frame: the store and the key source log through the relay, and
    // both may still be busy if the window closes while the key is awaited.
    const std::shared_ptr<LogRelay> relay = self->_relay;
    std::shared_ptr<platform::StoreKeyProvider> keys = self->_hooks->storeKeys
                                                           ? self->_hooks->storeKeys(folders, *relay)
                                                           : defaultStoreKeys(folders, *relay);
    std::unique_ptr<platform::Store> store;
    try {
        auto opening = openMainStore(folders.appDatabase, *relay, *keys);
        store = co_await std::move(opening);
        markVersion(*store->box(QStringLiteral("settings")), self->_hooks->version);
    } catch (...) {
        if (!alive.expired()) {
            self->fail(1, QStringLiteral("error while loading boxes: ") +
                              platform::exceptionText(std::current_exception()));
        }
        co_return false;
    }
    if (alive.expired()) {
        co_return false;
    }
    // From here the instance owns the store; mainOverrides and the log level reader take their box
    // pointers from it.
    self->_store = std::move(store);
    platform::Box& settings = *self->_store->box(QStringLiteral("settings"));
    // The host given at start is kept: later starts without it sign in to the same PBX.
    if (self->_hooks->pbxHost && !settings.put(settings_keys::apiHost, *self->_hooks->pbxHost)) {
        // The window's log does not exist yet, so the reason goes out through fail, which prints
        // it, and the start ends with status 1.
        self->fail(1, QStringLiteral("error while storing the PBX API host"));
        co_return false;
    }

    // Never stored back: without the setting every start has a new id.
    const platform::StoreValue storedId = settings.get(QStringLiteral("device_id"));
    // A stored value of another kind than text counts as no id, and a fresh one is made.
    DeviceInfo device = storedId.kind() == platform::StoreValue::Kind::text
                            ? DeviceInfo{storedId.toText()}
                            : DeviceInfo::fresh(self->_random);

    // Must exist before initCommon, which takes the log folder from it.
    self->_engineInstance = std::make_shared<EngineInstance>(
        EngineInstance::init(folders, std::move(device),
                             WindowConfig{WindowType::main, windowControllerFromId(platform::mainWindowId)}));
    self->initCommon();
    // Qt's own messages go to the main window's log (one handler per process; a second main
    // instance in the same process, as two users' programs side by side in tests, leaves them
    // with the first).
    if (!AppLogMessageForwarder::installed()) {
        // Made after initCommon because the forwarder is bound to the log created there.
        self->_qtMessages = std::make_unique<AppLogMessageForwarder>(*self->_log);
    }

    self->_engineInstance->packageInfo = PackageInfo{self->_hooks->version};
    // Without a primary screen the screen info stays unset, the size line is not logged, and
    // minWindowHeightFor gets the empty value.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        self->_engineInstance->screen = ScreenInfo{QRectF(screen->geometry()), screen->devicePixelRatio()};
    }
    self->_log->info(QStringLiteral("version is ") + self->_hooks->version);
    if (const auto& screen = self->_engineInstance->screen) {
        self->_log->info(QStringLiteral("client screen is ") + decimal(screen->frame.width()) +
                         QStringLiteral(" x ") + decimal(screen->frame.height()) +
                         QStringLiteral(" (scale factor ") + decimal(screen->scaleFactor));
    }
    self->_engineInstance->minWindowHeight = minWindowHeightFor(self->_engineInstance->screen);

    // Comes before mainOverrides, which passes the raw controller pointer on. Without a window the
    // pointer is null and the block that shows the window is skipped.
    if (QWidget* window = self->_link.hub()->window(platform::mainWindowId)) {
        self->_windowController =
            std::make_unique<platform::WindowController>(*window, platform::mainWindowId);
    }
    // Only appExit ends the program: closing the last shown window (a chat, say, while the
    // main window sits in the tray) must not skip the engine's exit and the store's close.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // The desktop entry's icon, for every window of the process.
    QGuiApplication::setWindowIcon(pngAssetIcon(applicationIconAsset));
    self->finish(self->mainOverrides(), nullptr);

    // The main window: 360 x 550, centred on the primary display, shown and focused.
    if (platform::WindowController* window = self->_windowController.get()) {
        // The size is set before centring because the centred position depends on it. The title
        // waits until now because its text comes from the container that finish has just built.
        window->setSize(QSize(360, 550));
        window->center();
        window->setTitle(self->_container->read(localizationsProvider)->talvano());
        window->show();
        window->focus();
    }
    co_return true;
}

// Starts a sub-window from its arguments: number 1 is the window id and number 2 the JSON request.
// A mismatch throws, and run then closes this window through fail while the program goes on.
QCoro::Task<bool> AppInstance::initChild(AppInstance* self, std::weak_ptr<bool> alive) {
    self->_windowType = detectWindowType(self->_arguments);
    // A request that names no sub-window type must not start a second main window.
    if (self->_windowType == WindowType::main) {
        throw std::invalid_argument("wrong window type");
    }
    bool parsed = false;
    // A missing argument reads as an empty string, which fails to parse and ends in the same error
    // as a wrong id.
    const platform::WindowId id = self->_arguments.value(1).toLongLong(&parsed);
    if (!parsed || id != self->_link.windowId()) {
        throw std::invalid_argument("the window id does not match");
    }
    // The "arg" part stays raw JSON here, because its layout depends on the window type and is
    // read by that type's preparer. Only its being an object is checked.
    const auto request = NewEngineRequest<platform::Json>::fromJson(
        platform::parseJson(self->_arguments.at(2)), [](const platform::Json& arg) {
            if (!arg.is_object()) {
                throw platform::JsonDecodeError("NewEngineRequest", "arg", "must be an object");
            }
            return arg;
        });
    // The type appears both in what detectWindowType reads and in the request; the two must agree,
    // or the wrong preparer would get the data.
    if (request.windowType != self->_windowType) {
        throw std::invalid_argument("wrong window type");
    }
    // The parent's context, with this window's own identity.
    self->_engineInstance = std::make_shared<EngineInstance>(*request.parent);
    self->_engineInstance->windowConfig = WindowConfig{self->_windowType, windowControllerFromId(id)};
    self->initCommon();

    // A type without a preparer keeps this empty page, for which finish shows a placeholder.
    PreparedPage page;
    if (const auto it = self->_hooks->subWindows.find(self->_windowType);
        it != self->_hooks->subWindows.end()) {
        AppLog* log = self->_log.get();
        auto preparing = it->second(request.arg, self->_link, *log);
        page = co_await std::move(preparing);
        // The preparer may wait for the main window, and this window can close meanwhile; self
        // must not be touched then.
        if (alive.expired()) {
            co_return false;
        }
    }
    // finish copies the overrides and makes the page before it returns, so a pointer to the local
    // is enough.
    self->finish({}, &page);
    co_return true;
}

// Creates what main and sub-windows both need before a container can exist. It requires
// _windowType and _engineInstance, and for the main window the store, to be set. A sub-window has
// no store, so its logger gets an empty level reader.
void AppInstance::initCommon() {
    const bool isMain = _windowType == WindowType::main;
    platform::Box* settings = isMain && _store ? _store->box(QStringLiteral("settings")) : nullptr;
    TalvanoLogFilter::LogLevelReader logLevel;
    if (settings) {
        // The box is read at each call, so the reader sees a changed setting. A value that is not
        // an integer, such as the text "3", gives no level.
        logLevel = [settings]() -> std::optional<int> {
            const platform::StoreValue value = settings->get(QStringLiteral("logLevel"));
            if (value.kind() != platform::StoreValue::Kind::integer) {
                return std::nullopt;
            }
            return static_cast<int>(value.toInteger());
        };
    }
    _log = initLogger(_windowType, _engineInstance->appStorage.appLogs, std::move(logLevel));
    // From here on, what the store and key source write to the relay reaches this window's log.
    _relay->setTarget(_log.get());
    _timers = std::make_unique<platform::QtTimerFactory>(*_log);
}

// Connects the providers of the main container to this instance. The store, the window controller
// and the minimum height must be ready, since their values are taken now; the lambdas that capture
// this or ref run later and rely on the instance and container still living.
std::vector<platform::Override> AppInstance::mainOverrides() {
    platform::Store& store = *_store;
    std::vector<platform::Override> overrides;
    overrides.push_back(settingsBoxProvider.overrideWithValue(store.box(QStringLiteral("settings"))));
    overrides.push_back(codecsBoxProvider.overrideWithValue(store.box(QStringLiteral("codecs"))));
    overrides.push_back(userDevicesBoxProvider.overrideWithValue(store.box(QStringLiteral("user_devs"))));
    // The one encrypted box holds the saved sign-ins and the secret settings.
    overrides.push_back(authDataBoxProvider.overrideWithValue(store.box(QStringLiteral("auth_data"))));
    overrides.push_back(settingsSecretsBoxProvider.overrideWithValue(store.box(QStringLiteral("auth_data"))));
    overrides.push_back(userSubsBoxProvider.overrideWithValue(store.box(QStringLiteral("user_subs"))));
    // The chat boxes open when an account's chat store is made (chatsProvider).
    overrides.push_back(chatStoreBoxesProvider.overrideWithValue(ChatStoreBoxes{&store, nullptr, nullptr}));
    // A chat's rising unread count raises its desktop notification; read, it takes it away.
    overrides.push_back(chatNotificationHookProvider.overrideWith([](platform::Ref& ref) {
        return ChatNotificationHook{
            [&ref](const QString& chatId, std::int64_t count) {
                // Showing is a task and is spawned with a name for the log; cancelling below is a
                // plain call and is run under guarded with its own name.
                platform::spawn(ref.notifier(notificationCenterControllerProvider)
                                    .showUnreadMessagesForChat(chatId, count),
                                ref.logger(), QStringLiteral("showUnreadMessagesForChat"));
            },
            [&ref](const QString& chatId) {
                platform::guarded(ref.logger(), QStringLiteral("cancelCallNotificationsForChatId"), [&] {
                    ref.notifier(notificationCenterControllerProvider)
                        .cancelCallNotificationsForChatId(chatId);
                });
            }};
    }));
    overrides.push_back(awayTimerHookOverride());
    overrides.push_back(engineHomePathProvider.overrideWithValue(EngineHomePath{[] {
        // The engine knows its home only once it runs; until then the user's home stands in.
        if (parlokit::AppClientController::hasClient()) {
            // An error while asking the engine ends in the same fallback as an engine that is not
            // running.
            try {
                return parlokit::ConfigurationController::getHomePath();
            } catch (const std::exception&) {
            }
        }
        return QDir::homePath();
    }}));
    overrides.push_back(mainWindowControllerProvider.overrideWithValue(_windowController.get()));
    overrides.push_back(minWindowHeightProvider.overrideWithValue(_engineInstance->minWindowHeight));
    // Added only when the hook is set; otherwise the provider keeps its own way of finding the
    // answer.
    if (_hooks->systemTrayAvailable) {
        overrides.push_back(systemTrayAvailableProvider.overrideWithValue(_hooks->systemTrayAvailable));
    }
    overrides.push_back(
        homePaneSlotsProvider.overrideWith([](platform::Ref&) { return mainHomePaneSlots(); }));
    // The contact row's "Send file" hands the picked file to this window's transfers.
    overrides.push_back(contactFileSendingProvider.overrideWithValue(
        ContactFileSending{[](platform::ProviderContainer& c) {
                               return c.notifier(fileTransferManagerProvider).noTransferWindowOpen();
                           },
                           [](platform::ProviderContainer& c, const QString& login, const QString& path) {
                               platform::spawn(c.notifier(fileTransferManagerProvider).sendFile(login, path),
                                               c.logger(), QStringLiteral("send file"));
                           }}));
    overrides.push_back(callViewFactoryProvider.overrideWithValue(CallViewFactory(videoCallView)));
    overrides.push_back(homeScreenHooksProvider.overrideWith([this](platform::Ref&) {
        return HomeScreenHooks{[this] {
            // Does nothing while there is no container. The call screen is made on first use and
            // then reused, and the details state receives a QPointer, which turns null if the
            // widget is destroyed.
            if (!_container) {
                return;
            }
            if (!_callScreen) {
                _callScreen = new DetailedCallControl(*_container);
            }
            _container->notifier(detailsProvider).setState(QPointer<QObject>(_callScreen.data()));
        }};
    }));
    // The steps run while this instance lives: the container that calls them is its own.
    overrides.push_back(appExitHooksProvider.overrideWithValue(
        AppExitHooks{// The log file is written unbuffered; standard output may be a pipe.
                     [] { std::fflush(stdout); },
                     [this] {
                         // The store is closed here but not released; the destructor does that
                         // after the container is gone.
                         if (_store) {
                             _store->close();
                         }
                     },
                     [this](int status) { exitWith(status); }}));
    overrides.push_back(firstFrameHookProvider.overrideWith([](platform::Ref& ref) {
        return FirstFrameHook{[&ref] {
            auto& app = ref.notifier(appStateControllerProvider);
            // The engine check runs to its end before initApp is started, which goes on as a task
            // after this hook returns.
            app.ensureThatParloIsRunning();
            platform::spawn(app.initApp(), ref.logger(), QStringLiteral("initApp"));
        }};
    }));
    overrides.push_back(
        desktopServicesProvider.overrideWithValue(_hooks->desktop.value_or(systemDesktopServices())));
    overrides.push_back(
        engineCodecListProvider.overrideWithValue(EngineCodecList{[] { return engineCodecs(); }}));
    overrides.push_back(appStateServicesProvider.overrideWith([this](platform::Ref& ref) {
        // Starts from the default services and replaces those that depend on this window or its
        // container; fields not set here keep their defaults.
        AppStateServices services = defaultAppStateServices();
        services.windowLink = _link;
        services.texts = ref.read(localizationsProvider);
        services.chats = std::make_shared<ChatStoreService>(ref);
        services.transfers = std::make_shared<FileTransferManagerService>(ref);
        services.initSystemTray = [&ref] { initSystemTray(ref); };
        services.initNotificationCenter = [&ref] { return initNotificationCenter(ref); };
        services.initCampaign = [&ref](const Campaign& campaign) {
            // The campaign itself selects the notifier, so init and the later endWithSession for
            // the same campaign reach the same one.
            ref.notifier(campaignProvider, campaign).init();
        };
        services.endCampaign = [&ref](const Campaign& campaign) {
            ref.notifier(campaignProvider, campaign).endWithSession();
        };
        services.showLoading = [this](const QString& text) {
            // The overlay is made by defaultRootView for the main window. With a root view from
            // the hooks it stays null, and the three loading calls do nothing.
            if (_overlay) {
                _overlay->showStatus(text);
            }
        };
        services.dismissLoading = [this] {
            if (_overlay) {
                _overlay->dismiss();
            }
        };
        services.showLoadingError = [this](const QString& text) {
            if (_overlay) {
                _overlay->showError(text);
            }
        };
        return services;
    }));
    return overrides;
}

// Without a hook the status goes to the event loop, whose exec call in runTalvano then returns it.
// QCoreApplication::exit has an effect only once the loop runs.
void AppInstance::exitWith(int status) {
    if (_hooks->exit) {
        _hooks->exit(status);
    } else {
        QCoreApplication::exit(status);
    }
}

QWidget* AppInstance::defaultRootView(const RootViewContext& context) {
    // The page's parent is the window until the root view's layout takes it.
    auto* app = new CommunicatorApp(context.container, _windowType, std::unique_ptr<QWidget>(context.page),
                                    context.window);
    if (_windowType == WindowType::main) {
        _overlay = new LoadingOverlay(app, *_timers);
    }
    return app;
}

// Builds the container from the collected overrides and then the views on top of it. Overrides
// have to be complete before the container is made, which is why a page's own are appended first
// and its widget is created afterwards.
void AppInstance::finish(std::vector<platform::Override> overrides, const PreparedPage* page) {
    overrides.push_back(engineInstanceProvider.overrideWithValue(_engineInstance));
    overrides.push_back(windowLinkProvider.overrideWithValue(_link));
    if (_hooks->pbxCaCertificate) {
        overrides.push_back(apiTrustedCaProvider.overrideWithValue(_hooks->pbxCaCertificate));
    }
    overrides.push_back(parlokit::pluginRegistrarProvider.overrideWithValue(
        static_cast<const platform::PluginRegistrar*>(&_registrar)));
    if (page) {
        overrides.insert(overrides.end(), page->overrides.begin(), page->overrides.end());
    }
    _container = std::make_unique<platform::ProviderContainer>(*_log, *_timers, overrides);
    logStarted();

    // The hub may no longer have the window; the container then exists without views and _started
    // stays unset.
    QWidget* window = _link.hub()->window(_link.windowId());
    if (!window) {
        return;
    }
    QWidget* pageWidget = nullptr;
    // There are three cases: a prepared page makes its own widget, a sub-window without one gets a
    // placeholder, and the main window keeps null because its root view builds the router.
    if (page && page->makePage) {
        pageWidget = page->makePage(*_container, window);
    } else if (_windowType != WindowType::main) {
        pageWidget = placeholderPage(QStringLiteral("Talvano"), window);
    }
    const RootViewContext context{*_container, _engineInstance, _link, window, pageWidget};
    QWidget* root = _hooks->rootView ? _hooks->rootView(context) : defaultRootView(context);
    // A factory that returns null still leaves something to show: the page itself, or a
    // placeholder when there is no page.
    if (!root) {
        root = pageWidget ? pageWidget : placeholderPage(QStringLiteral("Talvano"), window);
    }
    // A page left without a parent is given to the root, so that deleting the root deletes it too.
    if (pageWidget && root != pageWidget && !pageWidget->parent()) {
        pageWidget->setParent(root);
    }
    // The window must already have a layout. Adding the root makes it a child of the window,
    // whichever parent the factory gave it.
    window->layout()->addWidget(root);
    _rootView = root;
    _started = true;
}

void AppInstance::logStarted() {
    _log->debug(QStringLiteral("init is successfull for WindowType.") + windowTypeText(_windowType) +
                QStringLiteral(", args: ") + loggedArguments(_arguments));
}

// Prints to standard output because the log may not exist at this point. For a sub-window the
// status is unused and just that window is closed; for the main window the whole program ends with
// it.
void AppInstance::fail(int status, const QString& line) {
    printLine(line);
    if (_link.windowId() != platform::mainWindowId) {
        if (platform::WindowHub* hub = _link.hub()) {
            // Closing may end this instance, so the function returns without touching its members
            // again.
            hub->closeWindow(_link.windowId());
        }
        return;
    }
    exitWith(status);
}

} // namespace talvano
