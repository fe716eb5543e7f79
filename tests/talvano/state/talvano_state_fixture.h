#pragma once

#include "platform/async/virtual_timer_factory.h"
#include "platform/state/state.h"
#include "platform/store/store.h"
#include "support/test_env.h"
#include "talvano/models/app_codec_adapter.h"
#include "talvano/models/design_adapter.h"
#include "talvano/state/app_codecs_notifier.h"
#include "talvano/state/settings_hooks.h"
#include "talvano/state/settings_providers.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace talvanotest {

class RecordingLogger final : public platform::Logger {
public:
    using Logger::log;
    void log(platform::LogLevel level, const QString& message) override;
    QStringList all;
    QStringList warnings;
};

// Lets queued work (auto-dispose checks, deferred releases) run.
void turnEventLoop();

// A real store in a fresh folder with the boxes the main window opens for settings and
// codecs, and a container wired the way the shell wires it.
struct StateFixture {
    RecordingLogger log;
    platform::VirtualTimerFactory timers{log};
    QString folder = testsupport::freshDir(QStringLiteral("store")) + QStringLiteral("/persist");
    std::unique_ptr<platform::Store> store;
    platform::Box* settingsBox = nullptr;
    platform::Box* secretsBox = nullptr;
    platform::Box* codecsBox = nullptr;

    int awayTimerRestarts = 0;
    // What the away timer hook saw in the box when it ran.
    std::vector<platform::StoreValue> awaySecsSeenByHook;
    QString engineHome = QStringLiteral("/engine/home");

    StateFixture();

    void openStore();

    // Drops the container first (it holds the boxes), then the store, then opens both again.
    void reopenStore(std::unique_ptr<platform::ProviderContainer>& container);

    std::vector<platform::Override> shellOverrides(bool withSecrets = true);

    std::unique_ptr<platform::ProviderContainer> make(std::vector<platform::Override> overrides);
    std::unique_ptr<platform::ProviderContainer> make();
};

} // namespace talvanotest
