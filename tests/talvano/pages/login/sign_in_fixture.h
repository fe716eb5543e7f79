#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "fixtures/fake_pbx/fake_pbx_server.h"
#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/library_context.h"
#include "platform/async/virtual_timer_factory.h"
#include "platform/parlo/parlosim.h"
#include "platform/state/state.h"
#include "platform/store/store.h"
#include "platform/windows/window_controller.h"
#include "support/engine_stand_in.h"
#include "support/test_env.h"
#include "talvano/components/alert_dialog.h"
#include "talvano/components/animations.h"
#include "talvano/components/loading_overlay.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/main_window/main_window_hooks.h"
#include "talvano/models/app_codec_adapter.h"
#include "talvano/models/design_adapter.h"
#include "talvano/models/saved_auth_data_adapter.h"
#include "talvano/pages/login/captcha.h"
#include "talvano/pages/login/login.h"
#include "talvano/pages/login/login_text_field.h"
#include "talvano/state/api_providers.h"
#include "talvano/state/app_codecs_notifier.h"
#include "talvano/state/app_devices_notifier.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/settings_hooks.h"
#include "talvano/state/settings_providers.h"
#include "talvano/state/sign_in_boxes.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace signintest {

using namespace std::chrono_literals;

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Keeps messages in memory so that tests can search them. The using declaration is needed because
// the override below would otherwise hide the base class's other log overloads.
class CapturingLogger final : public platform::Logger {
public:
    using Logger::log;
    void log(platform::LogLevel level, const QString& message) override {
        lines << message;
        if (level == platform::LogLevel::error) {
            errors << message;
        }
    }
    // Errors are stored here too, so a test may clear the errors list between cases without hiding
    // anything from the password search in TearDown, which reads this list.
    QStringList lines;
    QStringList errors;
};

// With manualClock the engine's time moves only through parlosim_advance, which waitUntil calls in
// steps of 20 ms. The registration delay of 50 ms is therefore passed at the third step. The text
// is YAML, so its indentation matters.
inline const char* defaultScenario = R"(
engine:
  manualClock: true
  waitTimeoutMs: 10
  answerDelayMs: 20
  applicationProxy: "relay.example.test:5061"
registration:
  delayMs: 50
devices:
  audioInput: ["Default microphone", "USB headset microphone"]
  audioOutput: ["Default speakers", "USB headset"]
  video: ["Integrated camera", "USB camera"]
)";

// The main window of a signed-out process around the sign-in page: a real store with the
// main window's boxes, the fake PBX over HTTPS on loopback, the engine stand-in behind the
// real binding, the window's controller and loading overlay, and timers in virtual time.
class SignInTest : public ::testing::Test {
protected:
    // The order matters: the scenario needs the engine folder, and the server's address can be
    // stored only once the boxes are open. No container is made here, so a test can still change
    // settings or add overrides first.
    void SetUp() override {
        talvano::setInstantAnimations(true);
        parlosim_reset();
        engineFolder = testsupport::freshDir(QStringLiteral("engine"));
        writeScenario(defaultScenario);
        instance = std::make_shared<talvano::EngineInstance>();
        instance->appStorage.appData = engineFolder;
        instance->packageInfo = talvano::PackageInfo{QStringLiteral("1.2.3")};
        openStore();
        settingsBox->put(QStringLiteral("apiHost"), qs(server.endpoint()));
        controller.setSize(QSize(500, 700));
        controller.show();
        // The layout belongs to the window and is what openPage adds the page to; without it
        // window.layout() would be null.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    // The page refers to the container and the overlay sits on the window, so both go before the
    // container, and the engine is reset last.
    void TearDown() override {
        page.reset();
        overlay.reset();
        container.reset();
        testsupport::resetEngineStandIn();
        // No secret that went over the wire reaches the log.
        const QString all = log.lines.join(QLatin1Char('\n'));
        EXPECT_FALSE(all.contains(qs(server.password()))) << "the password is logged";
        for (const auto& request : server.requests()) {
            // Passwords of up to three characters are skipped, as a text like "pw" could turn up
            // in a log line by chance. "wrong", with five, is searched for.
            if (const auto password = request.formValue("password"); password && password->size() > 3) {
                EXPECT_FALSE(all.contains(qs(*password))) << "a typed password reached the log";
            }
        }
    }

    // The ASSERT returns from this function only; the caller goes on, with the failure recorded.
    void writeScenario(const char* text) {
        ASSERT_TRUE(testsupport::writeEngineScenario(engineFolder, text));
    }

    // Also usable to reopen the store within a test, since the folder stays the same. The box
    // pointers then change, so a container made earlier still holds the old ones and has to be
    // made again.
    void openStore() {
        store = platform::Store::open(storeFolder, log);
        store->registerAdapter(std::make_unique<talvano::AppCodecAdapter>());
        store->registerAdapter(std::make_unique<talvano::DesignAdapter>());
        store->registerAdapter(std::make_unique<talvano::SavedAuthDataAdapter>());
        settingsBox = &store->openBox(QStringLiteral("settings"));
        codecsBox = &store->openBox(QStringLiteral("codecs"));
        // A fixed 32-byte key, so that a store reopened from the same folder can read the records
        // written before.
        authDataBox = &store->openEncryptedBox(QStringLiteral("auth_data"), QByteArray(32, '\x33'));
        userSubsBox = &store->openBox(QStringLiteral("user_subs"));
        userDevsBox = &store->openBox(QStringLiteral("user_devs"));
    }

    // The container as the shell makes it; extra overrides go first.
    void makeContainer(std::vector<platform::Override> extra = {}) {
        std::vector<platform::Override> overrides = std::move(extra);
        overrides.push_back(talvano::settingsBoxProvider.overrideWithValue(settingsBox));
        // Secrets and saved sign-ins are given the same encrypted box, so code that lists sign-ins
        // must cope with other entries in it.
        overrides.push_back(talvano::settingsSecretsBoxProvider.overrideWithValue(authDataBox));
        overrides.push_back(talvano::codecsBoxProvider.overrideWithValue(codecsBox));
        overrides.push_back(talvano::authDataBoxProvider.overrideWithValue(authDataBox));
        overrides.push_back(talvano::userSubsBoxProvider.overrideWithValue(userSubsBox));
        overrides.push_back(talvano::userDevicesBoxProvider.overrideWithValue(userDevsBox));
        overrides.push_back(talvano::engineInstanceProvider.overrideWithValue(instance));
        // The fake server's certificate is issued by its own CA, which the client would not accept
        // unless it were supplied here.
        overrides.push_back(talvano::apiTrustedCaProvider.overrideWithValue(
            std::optional<QSslCertificate>(server.caCertificate())));
        overrides.push_back(talvano::mainWindowControllerProvider.overrideWithValue(&controller));
        overrides.push_back(talvano::awayTimerHookOverride());
        overrides.push_back(talvano::engineHomePathProvider.overrideWithValue(
            talvano::EngineHomePath{[] { return QStringLiteral("/engine/home"); }}));
        // Records the exit status instead of ending the process, which would take the test run
        // with it.
        overrides.push_back(talvano::appExitHooksProvider.overrideWithValue(
            talvano::AppExitHooks{{}, {}, [this](int status) { exits.push_back(status); }}));
        // Starts from the default services and replaces just the texts and the loading functions.
        // The lambdas reach the overlay through this at the time of the call, because it is
        // created only after the container.
        overrides.push_back(talvano::appStateServicesProvider.overrideWith([this](platform::Ref& ref) {
            talvano::AppStateServices services = talvano::defaultAppStateServices();
            services.texts = ref.read(talvano::localizationsProvider);
            services.showLoading = [this](const QString& text) { overlay->showStatus(text); };
            services.dismissLoading = [this] { overlay->dismiss(); };
            services.showLoadingError = [this](const QString& text) {
                overlay->showError(text);
                // Shown and recorded: the overlay gives the visible state, while the list keeps
                // the order and number of messages.
                toasts << text;
            };
            return services;
        }));
        container = std::make_unique<platform::ProviderContainer>(log, timers, overrides);
        // The language is fixed to English, since the tests compare complete texts.
        container->read(talvano::localizationsProvider)
            ->load(talvano::AppLocale{QStringLiteral("en"), {}, {}});
        overlay = std::make_unique<talvano::LoadingOverlay>(&window, timers);
    }

    // A new process: no page, no container, the engine not started.
    void restartProcess() {
        // Same order as in TearDown. The store, its boxes, the server and the recorded toasts
        // stay, as files and a remote host would across a restart; the caller clears what it does
        // not want to see again.
        page.reset();
        overlay.reset();
        container.reset();
        testsupport::resetEngineStandIn();
        instance->authData.reset(); // the app state mirrors the session into the context
    }

    // The sign-in page of the route, or the embedded form.
    talvano::Login& openPage(talvano::Login::Options options = {}) {
        // Keeps a container that already exists, so overrides passed to makeContainer beforehand
        // remain in force.
        if (!container) {
            makeContainer();
        }
        // Replaces an earlier page, which makes references returned by previous calls invalid.
        page = std::make_unique<talvano::Login>(
            *container, std::move(options), [this] { ++wentHome; }, &window);
        window.layout()->addWidget(page.get());
        settle();
        return *page;
    }

    // Lets queued work run and virtual time pass (the window's resize queue, the captcha's
    // show delay), without waiting for anything in particular.
    void settle(std::chrono::milliseconds virtualTime = 1000ms) {
        // Time moves in steps of 100 ms so that events queued by one timer are handled before the
        // next timers fire. A time that is no multiple is rounded up: 250 ms becomes three steps,
        // 300 ms.
        for (auto passed = 0ms; passed < virtualTime; passed += 100ms) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            timers.advance(100ms);
        }
        // Handles what the last advance has queued, which the loop would otherwise leave undone.
        QCoreApplication::processEvents();
    }

    // Runs the event loop (and the engine's manual clock) until `done`, for at most a few seconds.
    bool waitUntil(const std::function<bool()>& done, int maxMs = 8000) {
        // Each pass moves virtual time by 20 ms and waits up to 20 ms of real time, because the
        // network traffic is real while the timers are not. The default of 8000 allows 401 passes.
        for (int elapsed = 0; elapsed <= maxMs; elapsed += 20) {
            if (done()) {
                return true;
            }
            // The engine's clock is moved only while a client exists, so this also works before
            // the engine is started and after a restart.
            if (parlokit::AppClientController::hasClient()) {
                parlosim_advance(20);
            }
            timers.advance(20ms);
            if (QTest::qWaitFor(done, 20)) {
                return true;
            }
        }
        return done();
    }

    // Sends one key event per character, so handlers that react to typing run as they would for a
    // user. The old content is cleared first; otherwise the text would be added to it.
    void type(talvano::LoginTextField* field, const QString& text) {
        field->edit()->setFocus();
        field->edit()->clear();
        QTest::keyClicks(field->edit(), text);
    }

    // Needs an open page. The default domain is the one the tests sign in to.
    void fillForm(const QString& user, const QString& password,
                  const QString& domain = QStringLiteral("demo.vats.test")) {
        type(page->domainField(), domain);
        type(page->usernameField(), user);
        type(page->passwordField(), password);
    }

    QString password() const { return qs(server.password()); }

    void clickLogin() { QTest::mouseClick(page->loginButton(), Qt::LeftButton); }

    std::size_t signInRequests() const { return server.requests("POST", "/webapi/auth").size(); }

    // Waits for the attempt to end in an error (toast or none) or in the registration wait.
    bool waitForAttemptEnd() {
        // A successful sign-in leaves the page loading while it waits for registration, so the end
        // of loading alone would miss it. True therefore means either outcome, and the caller has
        // to check which.
        return waitUntil(
            [this] { return !page->loading() || container->read(talvano::authorizationDataProvider); });
    }

    talvano::AppState appState() { return container->read(talvano::appStateControllerProvider); }

    std::vector<talvano::AlertDialog*> alerts() const {
        std::vector<talvano::AlertDialog*> open;
        // The search covers the window's whole tree, where a closed dialog may still exist, so
        // hidden ones are left out.
        for (auto* dialog : window.findChildren<talvano::AlertDialog*>()) {
            if (dialog->isVisible()) {
                open.push_back(dialog);
            }
        }
        return open;
    }
    static QStringList labelsOf(QWidget* widget) {
        QStringList texts;
        // Empty labels are dropped, so that the result holds just the texts a user could read.
        for (auto* label : widget->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                texts << label->text();
            }
        }
        return texts;
    }

    static nlohmann::json command(const nlohmann::json& c) { return testsupport::engineCommand(c); }
    static std::vector<nlohmann::json> entriesOf(const std::string& op) {
        return testsupport::engineJournal(op);
    }

    // The order of these members matters: the timers, store and container are given this logger,
    // and reverse destruction lets it outlive them.
    CapturingLogger log;
    platform::VirtualTimerFactory timers{log};
    // The lambda is called at once, because the options have to be complete when the server is
    // constructed. At eight characters the password is long enough for the search in TearDown.
    fakepbx::FakePbxServer server{[] {
        fakepbx::FakePbxOptions options;
        options.password = "Pw-7c3!x";
        return options;
    }()};
    QString engineFolder;
    // Chosen once per test, which is what lets openStore find the same data again.
    QString storeFolder = testsupport::freshDir(QStringLiteral("store")) + QStringLiteral("/persist");
    std::shared_ptr<talvano::EngineInstance> instance;
    std::unique_ptr<platform::Store> store;
    // The box pointers do not own anything; they refer to boxes held by the store above.
    platform::Box* settingsBox = nullptr;
    platform::Box* codecsBox = nullptr;
    platform::Box* authDataBox = nullptr;
    platform::Box* userSubsBox = nullptr;
    platform::Box* userDevsBox = nullptr;
    // Declared before the controller, overlay and page that use it, so it is destroyed after them.
    QWidget window;
    platform::WindowController controller{window, 0};
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<talvano::LoadingOverlay> overlay;
    std::unique_ptr<talvano::Login> page;
    // Filled by the showLoadingError service in makeContainer, one entry per message, and kept
    // across restartProcess.
    QStringList toasts;
    std::vector<int> exits;
    int wentHome = 0;
};

} // namespace signintest
