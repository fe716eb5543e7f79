/*
 * Shuts the application down in one ordered sequence that can be started from a provider, from a
 * container or with the parts passed directly. The two short overloads only look up the window,
 * hooks and logger and forward them to the full one. The clean-up steps run guarded, so a throwing
 * hook cannot prevent the final exit.
 */
#include "talvano/main_window/app_exit.h"

#include "parlokit/bindings/app_client_controller.h"

#include "platform/async/spawn.h"

#include <QCoreApplication>

namespace talvano {

void appExit(platform::WindowController* mainWindow, const AppExitHooks& hooks, platform::Logger& logger) {
    // The window goes first so that the user sees an immediate reaction while the engine stops.
    if (mainWindow) {
        mainWindow->hide();
    }
    platform::guarded(logger, QStringLiteral("stopping the SIP engine"), [] {
        if (parlokit::AppClientController::hasClient()) {
            parlokit::AppClientController::client().exit();
        }
    });
    // Written before the flush so that this line is part of what gets flushed.
    logger.info(QStringLiteral("application exit"));
    if (hooks.flushLog) {
        platform::guarded(logger, QStringLiteral("flushing the log"), hooks.flushLog);
    }
    if (hooks.closeStore) {
        platform::guarded(logger, QStringLiteral("closing the store"), hooks.closeStore);
    }
    if (hooks.exit) {
        hooks.exit(0);
    } else {
        QCoreApplication::exit(0);
    }
}

void appExit(platform::Ref& ref) {
    appExit(ref.read(mainWindowControllerProvider), ref.read(appExitHooksProvider), ref.logger());
}

void appExit(platform::ProviderContainer& container) {
    appExit(container.read(mainWindowControllerProvider), container.read(appExitHooksProvider),
            container.logger());
}

} // namespace talvano

// The main window controller's state code, once for every user (see platform/state/shared_states.h).
PLATFORM_STATE_INSTANTIATE(platform::WindowController*);
PLATFORM_STATE_INSTANTIATE(talvano::AppExitHooks);
PLATFORM_STATE_INSTANTIATE(talvano::HomeScreenHooks);
