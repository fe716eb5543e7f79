#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace platform {
class Router;
}

namespace talvano {

// The session actions of the settings side menu. Each outlives the page that started it:
// none touches the page, and each stops once the window's container has gone.

// The sign-in form in a dialog over `window`. `immediate`: re-registration (signs in at once
// with the saved sign-in, titled, success goes to "/"); else a change of user (success goes
// to "/?initWindow=true").
void showSignInDialog(platform::ProviderContainer& container, platform::Router& router, QWidget* window,
                      bool immediate);

// Whether an address from the server may be handed to the system browser: an absolute
// http or https address with a host.
bool isOpenableAccountUrl(const QUrl& url);

// Asks the PBX for the personal-account address and opens it in the system browser; every
// failure ends in an info alert over `window`.
QCoro::Task<void> openPersonalAccount(platform::ProviderContainer& container, QPointer<QWidget> window);

// Ends the session with the PBX, then here. Under the loading overlay, which no outcome leaves up.
QCoro::Task<void> signOut(platform::ProviderContainer& container);

// Ends the session with the PBX and here, then the application; a failed request ends the
// application at once.
QCoro::Task<void> exitApplication(platform::ProviderContainer& container);

} // namespace talvano
