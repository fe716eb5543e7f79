#pragma once

// The pieces a test of the main window's instance shares when it starts the program against
// the fake PBX and signs in through the sign-in page: the profile the process finds, the hooks
// a test process has, the event loop run together with the engine's manual clock, and the
// sign-in form filled in as a user does.

#include "fixtures/fake_pbx/fake_pbx_server.h"
#include "parlokit/bindings/app_client_controller.h"
#include "platform/parlo/parlosim.h"
#include "platform/store/fixed_key_provider.h"
#include "platform/store/store.h"
#include "support/engine_stand_in.h"
#include "talvano/components/alert_dialog.h"
#include "talvano/main/app_hooks.h"
#include "talvano/main/start_environment.h"
#include "talvano/pages/login/login.h"
#include "talvano/pages/login/login_text_field.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/notification_center_notifier.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProcessEnvironment>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

// The alerts shown over `window`.
inline std::vector<talvano::AlertDialog*> openAlertDialogs(const QWidget* window) {
    std::vector<talvano::AlertDialog*> out;
    for (auto* dialog : window->findChildren<talvano::AlertDialog*>()) {
        if (dialog->isVisible()) {
            out.push_back(dialog);
        }
    }
    return out;
}

// Every text (title, body, buttons) of the alerts shown over `window`.
inline QStringList openAlertTexts(const QWidget* window) {
    QStringList texts;
    for (auto* dialog : openAlertDialogs(window)) {
        for (auto* label : dialog->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                texts << label->text();
            }
        }
    }
    return texts;
}

// Runs the event loop and the engine's manual clock until `done`, for a few seconds at most.
inline bool waitWithEngineClock(const std::function<bool()>& done, int maxMs = 8000) {
    for (int elapsed = 0; elapsed <= maxMs; elapsed += 20) {
        if (done()) {
            return true;
        }
        if (parlokit::AppClientController::hasClient()) {
            parlosim_advance(20);
        }
        if (QTest::qWaitFor(done, 20)) {
            return true;
        }
    }
    return done();
}

// The first sign-in page of a test process, which has no session bus, says that desktop
// notifications cannot work; closes that alert with its button as the user does, once the
// notification centre has settled. False when the centre does not settle or the alert never comes.
inline bool dismissNotificationServiceAlert(QWidget* window, platform::ProviderContainer& container,
                                            int maxMs = 8000) {
    using talvano::NotificationCenterState;
    const auto state = [&] { return container.read(talvano::notificationCenterControllerProvider).state; };
    const auto settled = [&] {
        const auto now = state();
        return now == NotificationCenterState::error || now == NotificationCenterState::notSupported ||
               now == NotificationCenterState::paused ||
               (now == NotificationCenterState::active &&
                !container.notifier(talvano::notificationCenterControllerProvider).capabilities().isEmpty());
    };
    if (!waitWithEngineClock(settled, maxMs)) {
        return false;
    }
    if (state() != NotificationCenterState::error && state() != NotificationCenterState::notSupported) {
        return true;
    }
    const auto& texts = *container.read(talvano::localizationsProvider);
    const QString text = state() == NotificationCenterState::error ? texts.notificationServiceError()
                                                                   : texts.notificationServiceIsNotSupported();
    QPushButton* ok = nullptr;
    const auto shown = [&] {
        for (auto* dialog : window->findChildren<talvano::AlertDialog*>()) {
            const auto* label = dialog->findChild<QLabel*>(QStringLiteral("alertText"));
            if (!dialog->isVisible() || !label || label->text() != text) {
                continue;
            }
            for (auto* button : dialog->findChildren<QPushButton*>()) {
                if (button->text() == texts.ok()) {
                    ok = button;
                    return true;
                }
            }
        }
        return false;
    };
    if (!waitWithEngineClock(shown, maxMs)) {
        return false;
    }
    QTest::mouseClick(ok, Qt::LeftButton);
    return true;
}

// The profile under `support` as an earlier run left it: the engine's scenario, the language
// the program starts in, and what `prepare` puts into the store. False when a part could not
// be written.
inline bool prepareProfile(const QString& support, const char* engineScenario, const QString& lang,
                           const std::function<void(platform::Store&)>& prepare = {}) {
    if (!writeEngineScenario(support, engineScenario)) {
        return false;
    }
    platform::NullLogger log;
    auto earlier = platform::Store::open(support + QStringLiteral("/persist"), log);
    if (!earlier->openBox(QStringLiteral("settings")).put(QStringLiteral("lang"), lang)) {
        return false;
    }
    if (prepare) {
        prepare(*earlier);
    }
    return true;
}

// The hooks of a process on `support` that trusts the fake PBX's certificate, with fixed
// store keys instead of the keyring.
inline std::shared_ptr<talvano::AppHooks> fakePbxHooks(const QString& support,
                                                       const fakepbx::FakePbxServer& server) {
    auto hooks = std::make_shared<talvano::AppHooks>();
    hooks->applicationSupport = support;
    hooks->version = QStringLiteral("1.2.3");
    hooks->storeKeys = [](const talvano::AppData&, platform::Logger&) {
        return std::make_unique<platform::FixedKeyProvider>(QByteArray(32, 'k'));
    };
    hooks->pbxCaCertificate = server.caCertificate();
    return hooks;
}

// The start environment naming `host` as the PBX, applied as the program applies it.
inline void startEnvironmentNaming(talvano::AppHooks& hooks, const QString& host) {
    QProcessEnvironment environment;
    environment.insert(talvano::pbxHostVariable, host);
    talvano::applyStartEnvironment(hooks, environment);
}

// Types `text` into a sign-in field as a user does, replacing what it held.
inline void typeInto(talvano::LoginTextField* field, const QString& text) {
    field->edit()->setFocus();
    field->edit()->clear();
    QTest::keyClicks(field->edit(), text);
}

// Fills the sign-in form for `user` of the fake PBX's domain, without sending it.
inline void fillSignIn(talvano::Login* form, const QString& user, const QString& password) {
    typeInto(form->domainField(), QStringLiteral("demo.vats.test"));
    typeInto(form->usernameField(), user);
    typeInto(form->passwordField(), password);
}

} // namespace testsupport
