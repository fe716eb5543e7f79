// The main window as the program composes it (AppInstance with its real root view, the
// host's plug-ins, the engine stand-in through its real loading path), signed in through
// the sign-in form against the fake PBX over HTTPS on loopback. Only the desktop's tray is
// replaced: offscreen there is none.
#include "fixtures/fake_pbx/demo_domain.h"
#include "fixtures/fake_pbx/fake_pbx_server.h"
#include "host/register_all_plugins.h"
#include "parlokit/bindings/app_client_controller.h"
#include "platform/json/ordered_json.h"
#include "platform/store/key_file_provider.h"
#include "platform/store/store.h"
#include "platform/windows/window_hub.h"
#include "support/engine_stand_in.h"
#include "support/test_env.h"
#include "talvano/icons/application_icon.h"
#include "talvano/icons/asset_resources.h"
#include "talvano/main/app_instance.h"
#include "talvano/main_window/system_tray.h"
#include "talvano/main_window/system_tray_provider.h"
#include "talvano/pages/login/login.h"
#include "talvano/pages/login/login_text_field.h"
#include "talvano/pages/menu/menu.h"
#include "talvano/pages/root/communicator_app.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/interface_state_holders.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// By the C++ type: not every page declares itself to Qt's type system.
template <class T> T* findWidget(QWidget* within) {
    for (QWidget* widget : within->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<T*>(widget)) {
            return found;
        }
    }
    return nullptr;
}

QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class ShellTest : public ::testing::Test {
protected:
    void TearDown() override {
        hub.reset();
        testsupport::resetEngineStandIn();
        QGuiApplication::setQuitOnLastWindowClosed(true);
    }

    // The program on a profile of its own whose "apiHost" names the fake PBX and whose
    // engine plays the demo scenario; `tray`: what the desktop says of its tray.
    void start(std::optional<bool> tray = std::nullopt) {
        support = testsupport::freshDir(QStringLiteral("support"));
        {
            platform::NullLogger log;
            auto profile = platform::Store::open(support + QStringLiteral("/persist"), log);
            ASSERT_TRUE(profile->openBox(QStringLiteral("settings"))
                            .put(QStringLiteral("apiHost"), qs(server.endpoint())));
        }
        QFile::remove(support + QStringLiteral("/sip.yaml"));
        ASSERT_TRUE(QFile::copy(testsupport::sourceFile(QStringLiteral("platform/parlo/sip.demo.yaml")),
                                support + QStringLiteral("/sip.yaml")));

        auto hooks = std::make_shared<talvano::AppHooks>();
        hooks->registerPlugins = host::registerAllPlugins;
        hooks->applicationSupport = support;
        hooks->version = QStringLiteral("1.0.0");
        hooks->pbxCaCertificate = server.caCertificate();
        hooks->storeKeys = [](const talvano::AppData& folders, platform::Logger& log) {
            return std::make_unique<platform::KeyFileProvider>(folders.appData + QStringLiteral("/keys/k"),
                                                               log);
        };
        hooks->exit = [this](int status) { exitStatus = status; };
        if (tray) {
            hooks->systemTrayAvailable = [available = *tray] { return available; };
        }
        std::shared_ptr<const talvano::AppHooks> shared = hooks;
        hub = std::make_unique<platform::WindowHub>(
            [this, shared](platform::WindowHub& h, platform::WindowId id, QStringList arguments) {
                auto instance = talvano::AppInstance::start(h, id, std::move(arguments), shared);
                if (id == platform::mainWindowId) {
                    main = static_cast<talvano::AppInstance*>(instance.get());
                }
                return instance;
            });
        hub->startMain({QStringLiteral("talvano")});
        // The first frame starts the engine.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return main && main->started() && parlokit::AppClientController::hasClient(); }, 10000));
        ASSERT_NE(root(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    }

    // Types the demo user's sign-in into the form and waits for the home screen.
    void signIn() {
        auto* login = findWidget<talvano::Login>(root());
        ASSERT_NE(login, nullptr);
        const auto type = [](talvano::LoginTextField* field, const QString& text) {
            field->edit()->setFocus();
            field->edit()->clear();
            QTest::keyClicks(field->edit(), text);
        };
        type(login->domainField(), QString::fromLatin1(fakepbx::DemoDomain::domainName));
        type(login->usernameField(), QString::fromLatin1(fakepbx::DemoDomain::signInUser));
        type(login->passwordField(), qs(server.password()));
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return router().location() == QStringLiteral("/") && findWidget<talvano::Menu>(root());
            },
            15000))
            << "at " << router().location().toStdString() << "; requests: " << requestLines().toStdString()
            << "; shown: " << shownTexts().toStdString();
        ASSERT_NE(container().read(talvano::authorizationDataProvider), nullptr);
    }

    QString requestLines() const {
        QStringList lines;
        for (const auto& r : server.requests()) {
            lines << qs(r.method + " " + r.path);
        }
        return lines.join(QStringLiteral(", "));
    }
    QString shownTexts() const {
        QStringList texts;
        for (auto* label : window()->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                texts << label->text();
            }
        }
        return texts.join(QStringLiteral(" | "));
    }

    talvano::CommunicatorApp* root() const {
        return dynamic_cast<talvano::CommunicatorApp*>(main->rootView());
    }
    platform::Router& router() const { return *root()->router(); }
    QWidget* window() const { return hub->window(platform::mainWindowId); }
    platform::ProviderContainer& container() const { return *main->container(); }

    // Requests of the three contact books so far.
    std::size_t contactBookRequests(const std::string& which) const {
        static const QRegularExpression personal(QStringLiteral("^/webapi/user/\\d+/contacts$"));
        std::size_t count = 0;
        for (const auto& r : server.requests()) {
            const QString path = qs(r.path);
            if (r.method == "GET" &&
                ((which == "personal" && personal.match(path).hasMatch()) ||
                 (which == "domain" && path == QStringLiteral("/webapi/domain/contacts")) ||
                 (which == "users" && path == QStringLiteral("/webapi/domain/contacts/users")))) {
                ++count;
            }
        }
        return count;
    }

    // The README's demo domain, as scripts/run serves it.
    fakepbx::FakePbxServer server{[] {
        fakepbx::FakePbxOptions options;
        options.data = fakepbx::DemoDomain::build(options.password);
        return options;
    }()};
    QString support;
    std::optional<int> exitStatus;
    std::unique_ptr<platform::WindowHub> hub;
    talvano::AppInstance* main = nullptr;
};

// Closing the signed-in window hides it only where the tray can bring it back; without a
// tray it is minimised, so the registered account never sits behind an invisible window.
TEST_F(ShellTest, ClosingTheSignedInWindowHidesItToTheTrayOrMinimisesItWithoutOne) {
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "with a tray" : "without a tray");
        start(tray);
        signIn();
        talvano::SystemTray& icon = *container().read(talvano::systemTrayProvider);
        EXPECT_EQ(icon.isShown(), tray);

        QCloseEvent click;
        QCoreApplication::sendEvent(window(), &click);
        QCoreApplication::processEvents();

        EXPECT_FALSE(click.isAccepted());
        EXPECT_EQ(exitStatus, std::nullopt) << "the program goes on";
        EXPECT_TRUE(parlokit::AppClientController::hasClient());
        if (tray) {
            EXPECT_FALSE(window()->isVisible());
            icon.onActivated(QSystemTrayIcon::Trigger);
            EXPECT_TRUE(window()->isVisible()) << "the tray brings it back";
        } else {
            EXPECT_TRUE(window()->isVisible()) << "the window stays on the taskbar";
            EXPECT_TRUE(QTest::qWaitFor([this] { return window()->isMinimized(); }, 2000));
        }
        TearDown();
    }
}

// Only appExit ends the program: the last shown window going while the main window sits in
// the tray leaves it running (Qt would otherwise leave the event loop).
TEST_F(ShellTest, ClosingTheLastShownWindowWhileTheMainWindowIsInTheTrayDoesNotQuit) {
    start(true);
    signIn();
    QCloseEvent click;
    QCoreApplication::sendEvent(window(), &click);
    ASSERT_FALSE(window()->isVisible());

    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QTimer::singleShot(0, &other, [&other] { other.close(); });
    // Bounded: the loop is left by this timer unless the closing window ends it first.
    QTimer::singleShot(500, qApp, [] { QCoreApplication::exit(42); });
    EXPECT_EQ(QCoreApplication::exec(), 42) << "the event loop ended when the last window closed";
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(exitStatus, std::nullopt);
}

// The menu's Refresh fetches the three contact books again from the PBX.
TEST_F(ShellTest, RefreshFetchesTheContactBooksAgain) {
    start();
    signIn();
    const char* books[] = {"personal", "domain", "users"};
    // Each book is asked for a second after the session is set.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const char* book : books) {
                if (contactBookRequests(book) == 0) {
                    return false;
                }
            }
            return true;
        },
        10000));
    QTest::qWait(300);
    std::map<std::string, std::size_t> before;
    for (const char* book : books) {
        before[book] = contactBookRequests(book);
    }
    ASSERT_EQ(container().read(talvano::menuKeyProvider), talvano::MenuKey::contacts);

    auto* menu = findWidget<talvano::Menu>(root());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->refreshButton().isVisible());
    QTest::mouseClick(&menu->refreshButton(), Qt::LeftButton);

    for (const char* book : books) {
        SCOPED_TRACE(book);
        EXPECT_TRUE(QTest::qWaitFor([&] { return contactBookRequests(book) > before[book]; }, 10000))
            << "asked again";
    }
}

// The keypad starts shown only on windows at least 800 high: the height is the instance's
// (three quarters of the screen's), not the holder's default.
TEST_F(ShellTest, TheKeypadStartsByTheInstancesMinimumWindowHeight) {
    start();
    const double height = main->engineInstance()->minWindowHeight;
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(height, screen->geometry().height() * 0.75);
    ASSERT_LT(height, 800.0) << "the offscreen screen is smaller than the case needs";
    EXPECT_EQ(container().read(talvano::minWindowHeightProvider), height);
    EXPECT_FALSE(container().read(talvano::dialpadVisibilityProvider));
}

// The window carries the application's icon, the desktop entry's picture.
TEST_F(ShellTest, TheWindowsCarryTheApplicationIcon) {
    start();
    talvano::ensureAssetResources();
    const QImage expected(talvano::assetResourcePath(talvano::applicationIconAsset));
    ASSERT_FALSE(expected.isNull());
    const QIcon icon = window()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    // Through a pixmap the picture is premultiplied and back, whose rounding depends on
    // the processor's vector path; the asset goes the same way for the comparison.
    const QImage throughPixmap = QPixmap::fromImage(expected).toImage().convertToFormat(expected.format());
    EXPECT_EQ(icon.pixmap(expected.size()).toImage().convertToFormat(expected.format()), throughPixmap);
    // The host installs this very file as the desktop entry's icon.
    const QString install = readFile(testsupport::sourceFile(QStringLiteral("host/CMakeLists.txt")));
    EXPECT_TRUE(install.contains(
        QStringLiteral("talvano/") +
        QString::fromLatin1(talvano::applicationIconAsset.data(), talvano::applicationIconAsset.size())))
        << install.toStdString();
}

// The toolkit's own warnings reach the window's log at error level, and still Qt's own
// output (standard error).
TEST_F(ShellTest, ToolkitWarningsAreLoggedAsErrors) {
    start();
    const QString errors = support + QStringLiteral("/stderr");
    {
        // Standard error into a file while the two messages are raised.
        std::fflush(stderr);
        const int saved = ::dup(STDERR_FILENO);
        std::FILE* file = std::fopen(QFile::encodeName(errors).constData(), "w");
        ASSERT_NE(file, nullptr);
        ::dup2(::fileno(file), STDERR_FILENO);
        std::fclose(file);
        qWarning("a toolkit warning for the log");
        qCritical("a critical toolkit report");
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    const QString printed = readFile(errors);
    const QString log = readFile(support + QStringLiteral("/logs/ui-main.log"));
    for (const char* line : {"a toolkit warning for the log", "a critical toolkit report"}) {
        EXPECT_TRUE(log.contains(QRegularExpression(
            QStringLiteral("^\\[E\\] .* ") + QRegularExpression::escape(QString::fromLatin1(line)) +
                QStringLiteral("$"),
            QRegularExpression::MultilineOption)))
            << line << "\n"
            << log.toStdString();
        EXPECT_TRUE(printed.contains(QString::fromLatin1(line))) << printed.toStdString();
    }
}

} // namespace

// The browser engine costs only the operators: a signed-in user who is not one has no
// browser engine mapped into the program, and no browser process was started for them.
TEST_F(ShellTest, AUserWhoIsNotAnOperatorLoadsNoBrowserEngine) {
    start();
    signIn();
    // The home screen's own work after sign-in (domain settings, contact books) has run.
    QTest::qWait(1500);
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("libQt6Widgets")) << "the check reads the program's own maps";
    EXPECT_FALSE(mapped.contains("WebEngine")) << "a browser engine library is mapped";
    EXPECT_FALSE(mapped.contains("libwebpane_engine")) << "the engine library was opened";
}
