/*
 * Runs the session actions: signing in again or as another user, opening the personal account,
 * signing out and exiting. The last three are coroutines working on a container that can go away
 * while a request is pending, so each holds the shared Settings from the start and asks alive()
 * before it uses the container again. Sign-out and exit both show the overlay, end the server's
 * session first and then the local one through endSessionLocally(); they differ in what a failed
 * request leads to.
 */
#include "talvano/pages/settings/settings_actions.h"

#include "talvano/components/alert_dialog.h"
#include "talvano/components/simple_alert.h"
#include "talvano/exceptions/api_returned_code_exception.h"
#include "talvano/exceptions/api_returned_code_with_details_exception.h"
#include "talvano/exceptions/app_exception.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/main_window/app_exit.h"
#include "talvano/pages/login/login.h"
#include "talvano/pages/settings/settings_services.h"
#include "talvano/state/api.h"
#include "talvano/state/api_providers.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/app_state_services.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/settings.h"
#include "talvano/state/settings_providers.h"

#include "platform/router/router.h"

#include <QTimer>

#include <exception>
#include <memory>
#include <optional>

namespace talvano {

namespace {

const QString accountErrorTitle = QStringLiteral("Ошибка");
// openPersonalAccount() appends a detail to this text in some of its alerts.
const QString accountError = QStringLiteral("Ошибка при переходе в личный кабинет");

void infoAlert(platform::ProviderContainer& container, QWidget* window, const QString& title,
               const QString& text) {
    // The window can be null: callers pass a QPointer, which empties itself if the widget was
    // deleted during the request.
    if (!window) {
        return;
    }
    const auto texts = container.read(localizationsProvider);
    const auto icons = installedIcons(container);
    simpleAlert(window, AlertKit{texts.get(), &icons->x16(), AlertStyle::of(Design::korvel)}, AlertType::info,
                title, text);
}

// Sign-out and exit cover the window with the loading overlay while the PBX answers.
AppStateServices showLeaving(platform::ProviderContainer& container) {
    // The caller gets the services back to remove the overlay after its co_await without reading
    // the container again. Their functions may be empty and are tested before a call.
    const AppStateServices services = container.read(appStateServicesProvider);
    if (services.showLoading) {
        services.showLoading(container.read(localizationsProvider)->loading());
    }
    return services;
}

// Ends the session in this window; a failure is logged while the window lives.
QCoro::Task<void> endSessionLocally(platform::ProviderContainer& container,
                                    std::shared_ptr<Settings> settings, QString what) {
    // `settings` and `what` are taken by value, so the coroutine frame owns them across the
    // suspension. A std::exception ends here, which lets signOut() still remove its overlay and
    // exitApplication() still exit.
    try {
        co_await container.notifier(appStateControllerProvider).logout();
    } catch (const std::exception& error) {
        // The logger is reached through the container, so it is off limits once the settings are
        // no longer alive.
        if (settings->alive()) {
            container.logger().error(what + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
    }
}

} // namespace

void showSignInDialog(platform::ProviderContainer& container, platform::Router& router, QWidget* window,
                      bool immediate) {
    const auto texts = container.read(localizationsProvider);
    // The form's callback must close the dialog, but the dialog is built after the form and around
    // it. The shared holder starts empty and is filled once the dialog exists.
    auto dialogHolder = std::make_shared<QPointer<AlertDialog>>();
    platform::Router* routerPtr = &router;
    Login::Options options;
    options.embedded = true;
    options.immediateLogin = immediate;
    // The router is the context of the timer below, so the whole step is dropped if the router
    // goes first.
    options.onSuccess = [dialogHolder, routerPtr, immediate] {
        // Later: closing the dialog deletes the form whose callback runs now.
        QTimer::singleShot(0, routerPtr, [dialogHolder, routerPtr, immediate] {
            // Null if the dialog was closed and deleted in the meantime; the navigation goes ahead
            // all the same.
            if (*dialogHolder) {
                (*dialogHolder)->close();
            }
            routerPtr->navigate(immediate ? QStringLiteral("/") : QStringLiteral("/?initWindow=true"));
        });
    };
    auto* form = new Login(container, std::move(options));
    form->setObjectName(immediate ? QStringLiteral("reRegistrationForm") : QStringLiteral("changeUserForm"));
    form->setFixedWidth(300);
    AlertContent content;
    // Each dialog says what it is for, as its menu entry does.
    content.title = immediate ? texts->sideMenuRereg() : texts->homeChangeCurrentUser();
    content.content = form;
    auto* dialog = new AlertDialog(window, AlertStyle::of(Design::korvel), std::move(content));
    *dialogHolder = dialog;
    dialog->open();
}

// QUrl keeps the scheme in lower case, so an exact comparison is enough. A bare path fails as
// relative, a file address fails by its scheme, and an https address without a host fails by the
// empty host.
bool isOpenableAccountUrl(const QUrl& url) {
    return url.isValid() && !url.isRelative() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

QCoro::Task<void> openPersonalAccount(platform::ProviderContainer& container, QPointer<QWidget> window) {
    const auto settings = container.read(settingsProvider);
    const auto api = container.read(apiProvider);
    // Stays empty when the request throws, which keeps a failed request apart from an answer that
    // is JSON null.
    std::optional<platform::Json> answer;
    try {
        answer = co_await api->getUrl();
    } catch (const std::exception& error) {
        if (settings->alive()) {
            container.logger().warning(QStringLiteral("personal account: the address request failed: ") +
                                       QString::fromUtf8(error.what()));
        }
    }
    // Comes before the test of `answer`, because the alert itself reads the container.
    if (!settings->alive()) {
        co_return;
    }
    if (!answer) {
        infoAlert(container, window, accountErrorTitle, accountError);
        co_return;
    }
    if (!answer->is_object() || !answer->contains("url") || !(*answer)["url"].is_string()) {
        co_return;
    }
    const QString text = QString::fromStdString((*answer)["url"].get<std::string>());
    if (text.isEmpty()) {
        co_return;
    }
    // StrictMode rejects a malformed address instead of repairing it: a raw space in the path
    // makes it invalid, where the tolerant mode would encode the space and accept it.
    const QUrl url(text, QUrl::StrictMode);
    // Only a web address goes to the system browser: no files, no other programs.
    if (!isOpenableAccountUrl(url)) {
        container.logger().warning(
            QStringLiteral("personal account: the server's address is not a web address"));
        infoAlert(container, window, accountErrorTitle, accountError + QStringLiteral(" 1"));
        co_return;
    }
    // Nothing suspends from the last alive() check down to the end, so the container needs no
    // further test.
    const DesktopServices desktop = container.read(desktopServicesProvider);
    try {
        // An empty openUrl and one that returns false lead to the same alert; emptiness is tested
        // first, since the call would throw.
        if (!desktop.openUrl || !desktop.openUrl(url)) {
            infoAlert(container, window, accountErrorTitle, accountError + QStringLiteral(" 1"));
        }
    } catch (const std::exception& error) {
        infoAlert(container, window, accountErrorTitle,
                  accountError + QStringLiteral(" ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<void> signOut(platform::ProviderContainer& container) {
    const auto settings = container.read(settingsProvider);
    const AppStateServices services = showLeaving(container);
    const auto api = container.read(apiProvider);
    // The flag carries the outcome out of the handlers, so the alive() check stands once for
    // success and failure. The two returned-code errors set it without a log line.
    bool failed = false;
    try {
        co_await api->logout();
    } catch (const ApiReturnedCodeException&) {
        failed = true;
    } catch (const ApiReturnedCodeWithDetailsException&) {
        failed = true;
    } catch (const std::exception& error) {
        // Any other failure of the request: the same message, so the overlay never stays.
        failed = true;
        if (settings->alive()) {
            container.logger().warning(QStringLiteral("sign-out: the request failed: ") +
                                       QString::fromUtf8(error.what()));
        }
    }
    if (!settings->alive()) {
        co_return;
    }
    // The local session is ended only after the server has agreed; until then it is untouched, so
    // the user can simply try again.
    if (failed) {
        // The error message replaces the loading overlay and goes by itself; the session stays.
        if (services.showLoadingError) {
            services.showLoadingError(
                container.read(localizationsProvider)->homeErrorExitingAppPleaseTryAgain());
        } else if (services.dismissLoading) {
            services.dismissLoading();
        }
        co_return;
    }
    auto ending = endSessionLocally(container, settings, QStringLiteral("sign-out"));
    co_await std::move(ending);
    // Also reached when the local sign-out failed, as endSessionLocally() keeps its errors to
    // itself.
    if (settings->alive() && services.dismissLoading) {
        services.dismissLoading();
    }
}

// Unlike signOut(), a failed request does not stop this one: the local session is left as it is,
// no message is shown, and the application still ends.
QCoro::Task<void> exitApplication(platform::ProviderContainer& container) {
    const auto settings = container.read(settingsProvider);
    const AppStateServices services = showLeaving(container);
    const auto api = container.read(apiProvider);
    bool failed = false;
    try {
        co_await api->logout();
    } catch (const std::exception&) {
        failed = true;
    }
    if (!settings->alive()) {
        co_return;
    }
    if (!failed) {
        auto ending = endSessionLocally(container, settings, QStringLiteral("exit"));
        co_await std::move(ending);
        // The local sign-out suspends too, so the container is asked for again before its
        // reference goes to appExit().
        if (!settings->alive()) {
            co_return;
        }
    }
    // Success and failure meet here.
    if (services.dismissLoading) {
        services.dismissLoading();
    }
    appExit(container);
}

} // namespace talvano
