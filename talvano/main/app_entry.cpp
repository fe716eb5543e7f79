/*
 * Completes the hooks, creates the window hub and runs the event loop. The hub makes an
 * AppInstance for a window it starts, and the instances share one constant copy of the hooks, so
 * changes to the hooks must come before that copy is made. The hub lives on this stack frame and
 * thus outlasts the loop.
 */
#include "talvano/main/app_entry.h"

#include "talvano/main/app_instance.h"
#include "talvano/main/chat_window_start.h"
#include "talvano/main/file_transfer_window_start.h"
#include "talvano/main/start_environment.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

#include <memory>
#include <utility>

namespace talvano {

int runTalvano(QStringList arguments, AppHooks hooks) {
    // Names the per-user data folder (~/.local/share/talvano).
    QCoreApplication::setApplicationName(QStringLiteral("talvano"));
    if (hooks.version.isEmpty()) {
        hooks.version = QStringLiteral(TALVANO_VERSION);
    }
    try {
        applyStartEnvironment(hooks, QProcessEnvironment::systemEnvironment());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "talvano: %s\n", e.what());
        return 2;
    }
    // emplace leaves an existing entry alone, so a preparer the host or a test has already set
    // wins over these two.
    hooks.subWindows.emplace(WindowType::chat, prepareChatWindow);
    hooks.subWindows.emplace(WindowType::fileTransfer, prepareFileTransferWindow);
    const auto shared = std::make_shared<const AppHooks>(std::move(hooks));
    platform::WindowHub hub(
        [shared](platform::WindowHub& h, platform::WindowId id, QStringList startArguments) {
            return AppInstance::start(h, id, std::move(startArguments), shared);
        });
    // From the loop, so a start-up that fails can leave it with its status.
    QTimer::singleShot(0, &hub, [&hub, arguments = std::move(arguments)] { hub.startMain(arguments); });
    return QApplication::exec();
}

} // namespace talvano
