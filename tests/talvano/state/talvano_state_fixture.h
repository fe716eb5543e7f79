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
    void log(platform::LogLevel level, const QString& message) override {
        all << message;
        if (level == platform::LogLevel::warning) {
            warnings << message;
        }
    }
    QStringList all;
    QStringList warnings;
};

// Lets queued work (auto-dispose checks, deferred releases) run.
inline void turnEventLoop() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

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

    StateFixture() { openStore(); }

    void openStore() {
        store = platform::Store::open(folder, log);
        store->registerAdapter(std::make_unique<talvano::AppCodecAdapter>());
        store->registerAdapter(std::make_unique<talvano::DesignAdapter>());
        settingsBox = &store->openBox(QStringLiteral("settings"));
        secretsBox = &store->openEncryptedBox(QStringLiteral("settings_secrets"), QByteArray(32, '\x5a'));
        codecsBox = &store->openBox(QStringLiteral("codecs"));
    }

    // Drops the container first (it holds the boxes), then the store, then opens both again.
    void reopenStore(std::unique_ptr<platform::ProviderContainer>& container) {
        container.reset();
        store.reset();
        openStore();
    }

    std::vector<platform::Override> shellOverrides(bool withSecrets = true) {
        return {
            talvano::settingsBoxProvider.overrideWithValue(settingsBox),
            talvano::settingsSecretsBoxProvider.overrideWithValue(withSecrets ? secretsBox : nullptr),
            talvano::codecsBoxProvider.overrideWithValue(codecsBox),
            talvano::awayTimerHookProvider.overrideWithValue(talvano::AwayTimerHook{[this] {
                ++awayTimerRestarts;
                awaySecsSeenByHook.push_back(settingsBox->get(QStringLiteral("awaySecs")));
            }}),
            talvano::engineHomePathProvider.overrideWithValue(
                talvano::EngineHomePath{[this] { return engineHome; }}),
        };
    }

    std::unique_ptr<platform::ProviderContainer> make(std::vector<platform::Override> overrides) {
        return std::make_unique<platform::ProviderContainer>(log, timers, overrides);
    }
    std::unique_ptr<platform::ProviderContainer> make() { return make(shellOverrides()); }
};

} // namespace talvanotest
