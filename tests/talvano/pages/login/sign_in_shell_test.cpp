// The sign-in page as the running program has it: the main window's instance with its real
// root view, router, overlay, window control and exit steps, against the fake PBX over
// HTTPS on loopback and the engine stand-in through the real binding.

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "fixtures/fake_pbx/fake_pbx_server.h"
#include "parlokit/bindings/app_client_controller.h"
#include "platform/parlo/parlosim.h"
#include "platform/store/binary_writer.h"
#include "platform/store/fixed_key_provider.h"
#include "platform/store/store.h"
#include "platform/windows/window_hub.h"
#include "support/app_hub.h"
#include "support/engine_stand_in.h"
#include "support/fake_notification_server.h"
#include "support/session_bus.h"
#include "support/shell_sign_in.h"
#include "support/test_env.h"
#include "talvano/components/alert_dialog.h"
#include "talvano/components/loading_overlay.h"
#include "talvano/main/app_instance.h"
#include "talvano/main/start_environment.h"
#include "talvano/main_window/main_window_hooks.h"
#include "talvano/models/saved_auth_data.h"
#include "talvano/pages/login/login.h"
#include "talvano/pages/login/login_text_field.h"
#include "talvano/pages/root/communicator_app.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/app_state_services.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/notification_center_notifier.h"
#include "talvano/state/saved_sign_ins.h"
#include "talvano/state/token_notifier.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The registration section has to stay last and the text has to end with a line break: a test
// below appends an indented "state" line that must land inside that section.
const char* const workingEngine = R"(
engine:
  manualClock: true
  waitTimeoutMs: 10
  answerDelayMs: 20
registration:
  delayMs: 50
)";

// Runs the whole program inside the test process. A test calls start() first, because window(),
// page(), container() and the other accessors reach through hub and instance, which are null until
// then.
class ShellSignIn : public ::testing::Test {
public:
    void SetUp() override { testsupport::resetEngineStandIn(); }

    void TearDown() override {
        hub.reset();
        testsupport::resetEngineStandIn();
    }

    // A new process on a fresh profile whose start environment names the fake PBX
    // (`host` unset: no TALVANO_PBX_HOST at all).
    void start(const char* engineScenario = workingEngine, std::optional<QString> host = std::nullopt) {
        // An assertion that fails in here leaves start() but not the test that called it, which is
        // why the callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        support = testsupport::freshDir(QStringLiteral("support"));
        // The texts below are the English ones.
        ASSERT_TRUE(testsupport::prepareProfile(support, engineScenario, QStringLiteral("en")));
        auto hooks = testsupport::fakePbxHooks(support, server);
        // The status is recorded instead of ending the process, which would take the test run with
        // it.
        hooks->exit = [this](int status) { exits.push_back(status); };
        // Three cases: without a value the fake PBX's own endpoint is named, an empty text names
        // no host at all, and other text is named as given. So start() points at the server, and
        // start(workingEngine, QString()) leaves the variable out.
        if (!host || !host->isEmpty()) {
            testsupport::startEnvironmentNaming(*hooks, host.value_or(qs(server.endpoint())));
        }
        hub = testsupport::appHub(hooks, instance);
        hub->startMain({QStringLiteral("talvano")});
        // The sign-in page comes up some time after startMain() returns. page() gives null until
        // it exists, so both conditions are needed.
        ASSERT_TRUE(waitUntil([this] { return page() && page()->isVisible(); }));
    }

    // Waiting for a result goes through the helper tied to the engine's clock, since the scenario
    // sets manualClock. The plain QTest::qWait calls in the tests just let time pass.
    bool waitUntil(const std::function<bool()>& done, int maxMs = 8000) {
        return testsupport::waitWithEngineClock(done, maxMs);
    }

    QWidget* window() const { return hub->window(platform::mainWindowId); }
    // Looked up anew on each call, because signing out replaces the page and a kept pointer would
    // go stale.
    talvano::Login* page() const { return window() ? window()->findChild<talvano::Login*>() : nullptr; }
    platform::ProviderContainer& container() const { return *instance->container(); }
    talvano::LoadingOverlay& overlay() const { return *instance->loadingOverlay(); }
    platform::Box& box(const char* name) const { return *instance->store()->box(QString::fromLatin1(name)); }
    QString route() const {
        auto* root = window()->findChild<talvano::CommunicatorApp*>();
        // An empty text means that there is no root view or router yet. It differs from "/", the
        // route after a successful sign-in.
        return root && root->router() ? root->router()->location() : QString();
    }

    // Returns as soon as the button has been clicked. The attempt goes on in the event loop, so
    // the caller has to wait for its outcome.
    void signIn(const QString& user) {
        testsupport::fillSignIn(page(), user, qs(server.password()));
        QTest::mouseClick(page()->loginButton(), Qt::LeftButton);
    }

    QStringList alertTexts() const { return testsupport::openAlertTexts(window()); }

    // Reads the engine's journal for a call that switched the account off. An entry without an
    // "active" argument counts as switching it on. Being static, the function can be handed to
    // waitUntil() as it is.
    static bool accountSwitchedOff() {
        for (const auto& e : testsupport::engineJournal("ConfigurationController.setAccountActive")) {
            if (e["args"].value("active", true) == false) {
                return true;
            }
        }
        return false;
    }

    // Declared before hub and so destroyed after it, which keeps the server there for as long as
    // the program could still talk to it. The lambda is called on the spot because the options
    // must be complete when the server is constructed.
    fakepbx::FakePbxServer server{[] {
        fakepbx::FakePbxOptions options;
        options.password = "Pw-5d1!q";
        return options;
    }()};
    QString support;
    std::unique_ptr<platform::WindowHub> hub;
    talvano::AppInstance* instance = nullptr;
    std::vector<int> exits;
};

// Each case lets the PBX accept the user and then breaks a later step. Whatever the step, the
// result must be the same: no session, no token, a usable form, no further refresh, and a window
// whose closing ends the program.
TEST_F(ShellSignIn, AFailureAfterTheSessionWasStoredEndsItBeforeTheFormComesBack) {
    // The line joins the registration section that closes workingEngine, so the engine takes the
    // registration and reports the error status for it.
    const std::string errorAuth = std::string(workingEngine) + "  state: ERROR_AUTH\n";
    const char* const withoutG711u = R"(
engine:
  manualClock: true
  waitTimeoutMs: 10
registration:
  delayMs: 50
codecs:
  - {id: 5, name: Opus, type: AUDIO, sampleRate: 48000, bitrate: 64}
  - {id: 9, name: G.711a, type: AUDIO, sampleRate: 8000, bitrate: 64}
)";
    const struct {
        const char* name;
        const char* engine;
        // Run on the started process before the attempt.
        std::function<void(ShellSignIn&)> prepare;
        // Exactly one of alert and toast is filled in each case, and the wait after the sign-in
        // picks its condition by that.
        const char* alert; // the alert's text, or "" for the toast below
        const char* toast;
        // Tells whether the attempt got as far as the engine's account. It did not where the
        // engine never started or where saving the sign-in failed, so there is no switching off to
        // look for in those cases.
        bool accountExisted;
    } cases[] = {
        {"the account reports an error status",
         errorAuth.c_str(),
         {},
         "SIP REGISTER cannot be completed due to invalid auth data",
         "",
         true},
        {"a codec of the codec order is missing",
         withoutG711u,
         {},
         "Generic error while performing SIP REGISTER",
         "",
         true},
        {"the engine did not start",
         "engine: [this is no scenario",
         {},
         "Generic error while performing SIP REGISTER",
         "",
         false},
        {"the saved sign-in cannot be stored", workingEngine,
         [](ShellSignIn& t) {
             // The box has no integer key left for a new record.
             talvano::SavedAuthData other;
             other.username = QStringLiteral("someone");
             other.domain = QStringLiteral("elsewhere.test");
             // One record at the largest key is enough to leave no room above it. Its user and
             // domain differ from those signed in with, so the sign-in needs a new record and
             // cannot just update this one.
             ASSERT_TRUE(t.box("auth_data")
                             .put(platform::StoreKey(platform::StoreKey::maxIntegerKey),
                                  platform::StoreValue::record(other)));
         },
         "", "System error during authentication, please contact developer", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case ended by closing the window and so left a status here, which would
        // spoil the comparison at the end of this one.
        exits.clear();
        hub.reset();
        testsupport::resetEngineStandIn();
        // One server serves all the cases. Without this the count of sign-in requests below would
        // include those of earlier cases.
        server.clearRequests();
        // A refresh would fall due a second after the sign-in.
        server.setTokenLifetime(11s);
        ASSERT_NO_FATAL_FAILURE(start(c.engine));
        // An empty function is false in a condition, so cases without a preparation skip it. The
        // assertion inside a preparation leaves only the lambda, hence the wrapper that passes its
        // failure on.
        if (c.prepare) {
            ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
        }
        signIn(QStringLiteral("demo"));
        ASSERT_TRUE(waitUntil([&] {
            // The first character tells an empty text from a filled one. With an alert text the
            // wait is for that alert, otherwise for the error toast in the overlay.
            return *c.alert ? alertTexts().contains(QString::fromUtf8(c.alert)) : overlay().isShowingError();
        })) << alertTexts().join(QLatin1Char('|')).toStdString()
            << " overlay: " << overlay().isVisible() << " " << overlay().text().toStdString()
            << " session: " << (container().read(talvano::authorizationDataProvider) != nullptr);
        if (*c.toast) {
            EXPECT_EQ(overlay().text(), QString::fromUtf8(c.toast));
        }
        // Exactly one request shows that the attempt reached the PBX and was not repeated, so the
        // failure under test lies after the sign-in itself.
        ASSERT_EQ(server.requests("POST", "/webapi/auth").size(), 1u) << "the PBX accepted the user";

        EXPECT_EQ(container().read(talvano::authorizationDataProvider), nullptr) << "the session is left";
        EXPECT_FALSE(container().read(talvano::tokenProvider).vatsApiToken);
        EXPECT_FALSE(page()->loading()) << "the form is back";
        EXPECT_EQ(page()->loginButton()->text(), QStringLiteral("Login"));
        EXPECT_EQ(route(), QStringLiteral("/login"));
        if (c.accountExisted) {
            // Waited for rather than read at once, as the call may reach the journal a little
            // after the form is back.
            EXPECT_TRUE(waitUntil(accountSwitchedOff)) << "the engine's account stays on";
        }
        // The token refresh of the session does not run on. On a loaded machine the first refresh
        // may fall due while the session still stands and reach the server a little after its
        // end, so only what is sent once that one has arrived counts.
        QTest::qWait(300);
        server.clearRequests();
        // Longer than the second after which a refresh falls due, so a timer that was still
        // running would send its request within this wait.
        QTest::qWait(1500);
        EXPECT_TRUE(server.requests("POST", "/webapi/auth/refresh_token").empty());
        // Closing the window now ends the program instead of hiding it.
        window()->close();
        // One entry with status 0: the program was asked to exit exactly once. A window that
        // merely hid itself would leave the list empty.
        EXPECT_EQ(exits, std::vector<int>{0});
    }
}

// A sign-in normally raises the use count by one. At the largest integer the store writes exactly,
// the count has to stay as it is and the sign-in has to succeed all the same.
TEST_F(ShellSignIn, AUserWhoseUseCountIsAtTheStoresLargestIntegerSignsInAndItStaysThere) {
    ASSERT_NO_FATAL_FAILURE(start());
    talvano::SavedAuthData saved;
    saved.username = QStringLiteral("demo");
    saved.domain = QStringLiteral("demo.vats.test");
    saved.used = platform::BinaryWriter::maxExactInteger;
    const auto key = box("auth_data").add(platform::StoreValue::record(saved));
    ASSERT_TRUE(key);
    signIn(QStringLiteral("demo"));
    // The route "/" is reached only after the whole attempt, including the saving of the record,
    // so the record can be read right away.
    ASSERT_TRUE(waitUntil([this] { return route() == QStringLiteral("/"); }))
        << overlay().text().toStdString() << alertTexts().join(QLatin1Char('|')).toStdString();
    const auto records = talvano::saved_sign_ins::all(box("auth_data"));
    // Still one record: the saved one was matched by user and domain and updated in place.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].used, platform::BinaryWriter::maxExactInteger);
    EXPECT_TRUE(container().read(talvano::authorizationDataProvider));
}

TEST_F(ShellSignIn, TheHostOfTheStartEnvironmentIsTheOneSignedInTo) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The host is looked at in two places, the stored setting and the provider, so that neither
    // can be right while the other lags behind.
    EXPECT_EQ(box("settings").get(QStringLiteral("apiHost")).toText(), qs(server.endpoint()));
    EXPECT_EQ(container().read(talvano::endpointProvider), qs(server.endpoint()));
    signIn(QStringLiteral("demo"));
    ASSERT_TRUE(waitUntil([this] { return route() == QStringLiteral("/"); }));
    EXPECT_EQ(server.requests("POST", "/webapi/auth").size(), 1u);
}

TEST_F(ShellSignIn, WithoutAHostNoRequestIsSentAndThePageSaysWhatToSet) {
    // An empty QString is a value and not an absent one, so start() skips naming a host instead of
    // falling back to the fake server.
    ASSERT_NO_FATAL_FAILURE(start(workingEngine, QString()));
    ASSERT_EQ(container().read(talvano::endpointProvider), QString());
    signIn(QStringLiteral("demo"));
    ASSERT_TRUE(waitUntil([this] { return !alertTexts().isEmpty(); }));
    const QStringList texts = alertTexts();
    // Looks for the name of the variable rather than the full sentence, so the wording of the
    // alert may change as long as it still tells the user what to set.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
        return t.contains(talvano::pbxHostVariable);
    })) << texts.join(QLatin1Char('|')).toStdString();
    // Gives a request that should not exist the time to arrive. requestCount() covers all paths,
    // not just the sign-in.
    QTest::qWait(200);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(page()->loading());
    EXPECT_FALSE(overlay().isVisible());
    EXPECT_EQ(container().read(talvano::authorizationDataProvider), nullptr);
}

TEST_F(ShellSignIn, TheEndControlsSitInsideTheirFieldsWhichAreAsWideAsTheButton) {
    ASSERT_NO_FATAL_FAILURE(start());
    talvano::Login& login = *page();
    // The button, the fields and their end controls have different parents. Their rectangles are
    // comparable only after being mapped to the window.
    const QRect button(login.loginButton()->mapTo(window(), QPoint(0, 0)), login.loginButton()->size());
    for (talvano::LoginTextField* field :
         {login.domainField(), login.usernameField(), login.passwordField(), login.proxyField()}) {
        SCOPED_TRACE(field->label().toStdString());
        QWidget* suffix = field->suffix();
        ASSERT_NE(suffix, nullptr);
        const QRect box(field->edit()->mapTo(window(), QPoint(0, 0)), field->edit()->size());
        const QRect control(suffix->mapTo(window(), QPoint(0, 0)), suffix->size());
        EXPECT_TRUE(suffix->isVisible());
        EXPECT_TRUE(box.contains(control))
            << "box " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height()
            << ", control " << control.x() << "," << control.y() << " " << control.width() << "x"
            << control.height();
        EXPECT_EQ(box.width(), button.width());
        EXPECT_EQ(box.left(), button.left());
        // The text stops before the control.
        EXPECT_GE(field->edit()->textMargins().right(), control.width());
    }
    // A menu without entries is disabled and still drawn in a grey that shows on white.
    auto* menu = login.domainMenuButton();
    // The profile is fresh, so there are no saved domains and the button is in the disabled state
    // whose icon is examined here.
    ASSERT_FALSE(menu->isEnabled());
    const QImage drawn = menu->icon().pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    // Starts at white, so an icon without a single opaque pixel fails the comparison as well.
    int darkest = 255;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            // Leaves out the translucent pixels of smoothed edges, whose stored colour is not the
            // one seen on a white ground.
            if (pixel.alpha() > 200) {
                darkest = std::min(darkest, qGray(pixel.rgb()));
            }
        }
    }
    // Grey values run from 0 for black to 255 for white. At least one opaque pixel has to be 0x99,
    // which is 153, or darker.
    EXPECT_LE(darkest, 0x99) << "the disabled arrow fades into the white";
}

TEST_F(ShellSignIn, WhileTheOverlayShowsTabCannotReachTheFieldsBeneath) {
    ASSERT_NO_FATAL_FAILURE(start());
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    talvano::Login& login = *page();
    login.domainField()->edit()->setFocus();
    // The focus has to be in a field beneath before the overlay appears. Otherwise the loop would
    // not show that it is kept out of there.
    ASSERT_TRUE(waitUntil([&] { return login.domainField()->edit()->hasFocus(); }));

    const auto services = container().read(talvano::appStateServicesProvider);
    services.showLoading(QStringLiteral("Loading..."));
    ASSERT_TRUE(overlay().isShowingStatus());
    // Covers both directions, as a step back could enter the form from the other side. Qt delivers
    // the backward step as Key_Backtab together with Shift.
    for (const auto key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Tab}) {
        // Nothing may hold the focus while the overlay is up. The key then goes to the window,
        // which is where a real key press would arrive.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window();
        QTest::keyClick(target, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_FALSE(focused && login.isAncestorOf(focused))
            << "the focus reached " << focused->objectName().toStdString();
    }
    // Asked for meanwhile, the focus waits for the overlay to go.
    login.passwordField()->edit()->setFocus();
    EXPECT_FALSE(login.passwordField()->edit()->hasFocus());
    services.dismissLoading();
    // Read without waiting, so the focus asked for under the overlay has to be handed over before
    // dismissLoading() returns.
    EXPECT_TRUE(login.passwordField()->edit()->hasFocus());
}

// The desktop's notification service as the first start finds it, on a private session bus.
class ShellSignInNotifications : public ShellSignIn {
protected:
    // One private bus serves all tests of the suite. The reason for a failed start is kept in a
    // static member and asserted in SetUp(), so each test reports it.
    static void SetUpTestSuite() {
        bus = new testsupport::SessionBus;
        QString why;
        if (!bus->start(&why)) {
            failure = why;
        }
    }
    static void TearDownTestSuite() {
        delete bus;
        bus = nullptr;
    }
    void SetUp() override {
        ShellSignIn::SetUp();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    void TearDown() override {
        // The base class takes the program down first. Only then does the address go back, so no
        // running program sees the variable change.
        ShellSignIn::TearDown();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }

    talvano::NotificationCenterState centreState() const {
        return container().read(talvano::notificationCenterControllerProvider).state;
    }
    // "title|text" of every alert open over the window.
    std::vector<std::string> openAlerts() const {
        // A label that is not found counts as empty text, so a malformed alert shows up as a
        // mismatch in the comparison instead of crashing the test.
        std::vector<std::string> out;
        for (auto* dialog : testsupport::openAlertDialogs(window())) {
            const auto* title = dialog->findChild<QLabel*>(QStringLiteral("alertTitle"));
            const auto* text = dialog->findChild<QLabel*>(QStringLiteral("alertText"));
            out.push_back(
                ((title ? title->text() : QString()) + QLatin1Char('|') + (text ? text->text() : QString()))
                    .toStdString());
        }
        return out;
    }
    // Waits for the centre to reach `state` and whatever that leads to to come up.
    void settleCentre(talvano::NotificationCenterState state) {
        ASSERT_TRUE(waitUntil([&] { return centreState() == state; }))
            << talvano::notificationCenterStateName(centreState()).toStdString();
        // The alert follows the state with a delay. The same wait gives an unwanted alert the time
        // to appear in the cases that expect none.
        QTest::qWait(300);
    }
    void pressOk() {
        for (auto* dialog : testsupport::openAlertDialogs(window())) {
            for (auto* button : dialog->findChildren<QPushButton*>()) {
                // The button is found by its English text, which works because start() prepares
                // the profile with the language "en".
                if (button->text() == QStringLiteral("Ok")) {
                    QTest::mouseClick(button, Qt::LeftButton);
                }
            }
        }
    }

    static inline testsupport::SessionBus* bus = nullptr;
    static inline QString failure;
    QByteArray address;
};

// Written in the "title|text" form that openAlerts() returns, so the two can be compared directly.
const std::string notificationServiceError =
    "Attention|There was an error initializing notification service. Please, contact developer.";
const std::string notificationServiceNotSupported =
    "Attention|Notification service is not supported on this OS.";

// Who answers for "org.freedesktop.Notifications" on the bus.
enum class Server { none, working, failing };

// A missing bus and a server that answers with an error both lead to the error state, while a bus
// on which nobody owns the name means not supported. The lists are compared whole, so a second
// alert would fail a case too.
TEST_F(ShellSignInNotifications, TheFirstSignInPageSaysOnceWhenDesktopNotificationsCannotWork) {
    const QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    const struct {
        const char* name;
        bool onBus;
        Server server;
        talvano::NotificationCenterState state;
        std::vector<std::string> alerts;
    } cases[] = {
        {"no session bus",
         false,
         Server::none,
         talvano::NotificationCenterState::error,
         {notificationServiceError}},
        {"nobody owns the notification name",
         true,
         Server::none,
         talvano::NotificationCenterState::notSupported,
         {notificationServiceNotSupported}},
        {"the notification server answers an error",
         true,
         Server::failing,
         talvano::NotificationCenterState::error,
         {notificationServiceError}},
        {"a working notification server",
         true,
         Server::working,
         talvano::NotificationCenterState::active,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub.reset();
        testsupport::resetEngineStandIn();
        std::unique_ptr<testsupport::FakeNotificationServer> notifications;
        // For Server::none the pointer stays null and nobody claims the name, even in the case
        // where the bus itself is there.
        if (c.server != Server::none) {
            notifications = std::make_unique<testsupport::FakeNotificationServer>(
                bus->address(), capabilities, c.server == Server::failing);
            // The fake server must own its name before the program starts, or the program would
            // find the bus without a notification service.
            ASSERT_TRUE(notifications->ready());
        }
        // Set before start(), since the program looks for the service while starting. With
        // "disabled:" there is no session bus to connect to.
        qputenv("DBUS_SESSION_BUS_ADDRESS", c.onBus ? bus->address().toLocal8Bit() : QByteArray("disabled:"));
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(settleCentre(c.state));
        EXPECT_EQ(openAlerts(), c.alerts);
        if (!c.alerts.empty()) {
            EXPECT_FALSE(window()->findChild<QWidget*>(QStringLiteral("alertPicture")) == nullptr)
                << "an error alert carries the attention picture";
        }
        // Dismissed, it stays away: the page goes on with the form.
        pressOk();
        // Going on to use the form must not bring the alert back, so a field is filled and some
        // time passes before the alerts are read again.
        testsupport::typeInto(page()->domainField(), QStringLiteral("demo.vats.test"));
        QTest::qWait(300);
        EXPECT_EQ(openAlerts(), std::vector<std::string>());
        // The program goes before the notification server it may be connected to. The next case
        // then begins with neither of them.
        hub.reset();
        notifications.reset();
    }
}

TEST_F(ShellSignInNotifications, AfterTheFirstEntryTheSignInPageSaysNothingOfTheService) {
    // The service stays unusable for the whole test, so the second sign-in page has the same
    // reason to complain as the first and must still keep silent.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(settleCentre(talvano::NotificationCenterState::error));
    ASSERT_EQ(openAlerts(), std::vector<std::string>{notificationServiceError});
    pressOk();
    signIn(QStringLiteral("demo"));
    ASSERT_TRUE(waitUntil([this] { return route() == QStringLiteral("/"); }))
        << overlay().text().toStdString() << openAlerts().size();
    ASSERT_TRUE(container().read(talvano::firstEntryDoneProvider));
    // The pointer turns null when the first page is deleted, so the comparison below never
    // involves a dangling address.
    const QPointer<talvano::Login> first = page();

    // Signing out brings a new sign-in page.
    auto signingOut = container().notifier(talvano::appStateControllerProvider).logout();
    // The end of the logout and the new page are separate events, so both are waited for before
    // the page is examined.
    ASSERT_TRUE(
        waitUntil([&] { return signingOut.isReady() && route() == QStringLiteral("/login") && page(); }));
    ASSERT_NE(page(), first.data());
    // The centre is still in its error state, so the missing alert cannot be explained by a
    // service that has recovered.
    ASSERT_EQ(centreState(), talvano::NotificationCenterState::error);
    QTest::qWait(300);
    EXPECT_EQ(openAlerts(), std::vector<std::string>());
}

} // namespace
