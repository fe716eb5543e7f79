#pragma once

// The settings pages as the running program has them: the main window's instance with its
// real root view, router, overlay and exit steps, signed in through the sign-in page against
// the fake PBX over HTTPS on loopback, with the engine stand-in through the real binding.

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "fixtures/fake_pbx/fake_pbx_server.h"
#include "parlokit/bindings/app_client_controller.h"
#include "platform/parlo/parlosim.h"
#include "platform/store/fixed_key_provider.h"
#include "platform/store/store.h"
#include "platform/windows/window_hub.h"
#include "support/app_hub.h"
#include "support/engine_stand_in.h"
#include "support/shell_sign_in.h"
#include "support/test_env.h"
#include "talvano/components/alert_dialog.h"
#include "talvano/components/loading_overlay.h"
#include "talvano/main/app_instance.h"
#include "talvano/main/start_environment.h"
#include "talvano/pages/login/login.h"
#include "talvano/pages/login/login_text_field.h"
#include "talvano/pages/root/communicator_app.h"
#include "talvano/pages/settings/settings_page.h"
#include "talvano/pages/settings/settings_services.h"
#include "talvano/state/authorization_data_provider.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace settingstest {

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

inline const char* const workingEngine = R"(
engine:
  manualClock: true
  waitTimeoutMs: 10
  answerDelayMs: 20
registration:
  delayMs: 50
)";

// What the pages asked of the desktop.
struct DesktopRecord {
    std::vector<QUrl> opened;
    std::vector<QString> folders;
    bool openWorks = true;
    std::optional<QString> chosenFolder;
    int pickerOpened = 0;
};

class SettingsShell : public ::testing::Test {
public:
    void SetUp() override { testsupport::resetEngineStandIn(); }

    void TearDown() override {
        hub.reset();
        testsupport::resetEngineStandIn();
    }

    // A new process on a fresh profile, English, signed in as `user` and at "/".
    void startSignedIn(const QString& user = QStringLiteral("demo"), const char* engine = workingEngine,
                       std::function<void(platform::Store&)> prepare = {}) {
        support = testsupport::freshDir(QStringLiteral("support"));
        ASSERT_TRUE(testsupport::prepareProfile(support, engine, QStringLiteral("en"), prepare));
        auto hooks = testsupport::fakePbxHooks(support, server);
        hooks->exit = [this](int status) { exits.push_back(status); };
        // The desktop is an outside party: what the pages ask of it is recorded.
        hooks->desktop = desktopServices();
        testsupport::startEnvironmentNaming(*hooks, qs(server.endpoint()));
        hub = testsupport::appHub(hooks, instance);
        hub->startMain({QStringLiteral("talvano")});
        ASSERT_TRUE(waitUntil([this] { return loginPage() && loginPage()->isVisible(); }));
        ASSERT_TRUE(testsupport::dismissNotificationServiceAlert(window(), container()));
        router()->setAnimationsEnabled(false);
        fill(loginPage(), user);
        if (loginPage()->remember() != rememberSignIn) {
            loginPage()->rememberBox()->click();
        }
        QTest::mouseClick(loginPage()->loginButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([this] { return route() == QStringLiteral("/"); }))
            << overlay().text().toStdString() << alertTexts().join(QLatin1Char('|')).toStdString();
    }

    talvano::DesktopServices desktopServices() {
        talvano::DesktopServices services;
        services.openUrl = [this](const QUrl& url) {
            desktop.opened.push_back(url);
            return desktop.openWorks;
        };
        services.openFolder = [this](const QString& folder) {
            desktop.folders.push_back(folder);
            return true;
        };
        services.chooseFolder = [this](QWidget*, const QString&,
                                       std::function<void(std::optional<QString>)> done) {
            ++desktop.pickerOpened;
            done(desktop.chosenFolder);
        };
        return services;
    }

    bool waitUntil(const std::function<bool()>& done, int maxMs = 8000) {
        return testsupport::waitWithEngineClock(done, maxMs);
    }
    void settle(int ms = 60) {
        waitUntil([] { return false; }, ms);
    }

    QWidget* window() const { return hub->window(platform::mainWindowId); }
    talvano::CommunicatorApp* root() const {
        // The root view has no meta-object of its own: findChild cannot tell it.
        for (QWidget* w : window()->findChildren<QWidget*>()) {
            if (auto* app = dynamic_cast<talvano::CommunicatorApp*>(w)) {
                return app;
            }
        }
        return nullptr;
    }
    platform::Router* router() const { return root() ? root()->router() : nullptr; }
    QString route() const { return router() ? router()->location() : QString(); }
    talvano::Login* loginPage() const {
        return router() ? qobject_cast<talvano::Login*>(router()->currentPage()) : nullptr;
    }
    platform::ProviderContainer& container() const { return *instance->container(); }
    talvano::LoadingOverlay& overlay() const { return *instance->loadingOverlay(); }
    platform::Box& box(const char* name) const { return *instance->store()->box(QString::fromLatin1(name)); }

    // The settings page on top, once the router shows `path`.
    talvano::settings_pages::Settings* open(const QString& path) {
        router()->navigate(path);
        return page(path);
    }
    talvano::settings_pages::Settings* page(const QString& path = QString()) {
        const bool there = waitUntil([&] {
            return (path.isEmpty() || route() == path) &&
                   dynamic_cast<talvano::settings_pages::Settings*>(router()->currentPage()) != nullptr;
        });
        EXPECT_TRUE(there) << "at " << route().toStdString();
        return there ? dynamic_cast<talvano::settings_pages::Settings*>(router()->currentPage()) : nullptr;
    }
    // The sub-page at `path`, opened through the router.
    template <class T> T* body(const QString& path) {
        auto* p = open(path);
        return p ? dynamic_cast<T*>(p->body()) : nullptr;
    }
    QPushButton* menuEntry(int number) {
        auto* p = page(QStringLiteral("/settings"));
        return p && p->menu() ? p->menu()->entries().at(static_cast<std::size_t>(number - 1)) : nullptr;
    }

    void fill(talvano::Login* form, const QString& user) {
        testsupport::fillSignIn(form, user, qs(server.password()));
    }

    std::vector<talvano::AlertDialog*> openDialogs() const { return testsupport::openAlertDialogs(window()); }
    QStringList alertTexts() const { return testsupport::openAlertTexts(window()); }

    fakepbx::FakePbxServer server{[] {
        fakepbx::FakePbxOptions options;
        options.password = "Pw-5d1!q";
        return options;
    }()};
    QString support;
    std::unique_ptr<platform::WindowHub> hub;
    talvano::AppInstance* instance = nullptr;
    std::vector<int> exits;
    DesktopRecord desktop;
    // Whether the first sign-in is remembered with its password.
    bool rememberSignIn = false;
};

} // namespace settingstest
