/*
 * Opens the store in the constructor, passes its box pointers into provider overrides and builds
 * containers from those. Reopening replaces the box pointers, so a test must make a new container
 * afterwards.
 */
#include "talvano_state_fixture.h"

namespace talvanotest {

void RecordingLogger::log(platform::LogLevel level, const QString& message) {
    all << message;
    if (level == platform::LogLevel::warning) {
        warnings << message;
    }
}

void turnEventLoop() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

StateFixture::StateFixture() {
    openStore();
}

void StateFixture::openStore() {
    store = platform::Store::open(folder, log);
    // Both adapters are registered before any box is opened, so codec and design values already on
    // disk can be decoded.
    store->registerAdapter(std::make_unique<talvano::AppCodecAdapter>());
    store->registerAdapter(std::make_unique<talvano::DesignAdapter>());
    settingsBox = &store->openBox(QStringLiteral("settings"));
    secretsBox = &store->openEncryptedBox(QStringLiteral("settings_secrets"), QByteArray(32, '\x5a'));
    codecsBox = &store->openBox(QStringLiteral("codecs"));
}

void StateFixture::reopenStore(std::unique_ptr<platform::ProviderContainer>& container) {
    container.reset();
    store.reset();
    openStore();
}

// Tests erase entries by position: index 1 is the secrets box and index 3 the away timer hook.
std::vector<platform::Override> StateFixture::shellOverrides(bool withSecrets) {
    return {
        talvano::settingsBoxProvider.overrideWithValue(settingsBox),
        talvano::settingsSecretsBoxProvider.overrideWithValue(withSecrets ? secretsBox : nullptr),
        talvano::codecsBoxProvider.overrideWithValue(codecsBox),
        talvano::awayTimerHookProvider.overrideWithValue(talvano::AwayTimerHook{[this] {
            ++awayTimerRestarts;
            // Reads the box during the call, so a test can tell whether the value was stored
            // before the hook ran.
            awaySecsSeenByHook.push_back(settingsBox->get(QStringLiteral("awaySecs")));
        }}),
        talvano::engineHomePathProvider.overrideWithValue(
            talvano::EngineHomePath{[this] { return engineHome; }}),
    };
}

std::unique_ptr<platform::ProviderContainer> StateFixture::make(std::vector<platform::Override> overrides) {
    return std::make_unique<platform::ProviderContainer>(log, timers, overrides);
}

std::unique_ptr<platform::ProviderContainer> StateFixture::make() {
    return make(shellOverrides());
}

} // namespace talvanotest
