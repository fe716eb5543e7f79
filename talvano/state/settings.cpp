#include "talvano/state/settings.h"

#include "talvano/state/design_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/settings_hooks.h"
#include "talvano/state/settings_keys.h"
#include "talvano/state/settings_providers.h"

#include <QObject>

#include <limits>
#include <memory>
#include <stdexcept>

namespace talvano {

namespace keys = settings_keys;

namespace {

const QString accountUrlPrefix = QStringLiteral("https://");
const QString accountUrlPath = QStringLiteral("/lk_new/#/user?talvano");

} // namespace

std::shared_ptr<Settings> makeSettings(platform::Ref& ref) {
    platform::Box* box = ref.read(settingsBoxProvider);
    if (box == nullptr) {
        throw std::logic_error("settingsProvider: no settings box in this window");
    }
    platform::Box* secrets = ref.read(settingsSecretsBoxProvider);
    if (secrets != nullptr && !secrets->isEncrypted()) {
        ref.logger().warning(QStringLiteral("Settings: the secrets box \"%1\" is not encrypted; "
                                            "secret settings are not kept")
                                 .arg(secrets->name()));
        secrets = nullptr;
    }
    return std::make_shared<Settings>(ref, *box, secrets);
}

Settings::Settings(platform::Ref& ref, platform::Box& box, platform::Box* secrets)
    : _ref(ref), _box(box), _secrets(secrets) {
    ref.onDispose([alive = _alive] { *alive = false; });
}

platform::Ref& Settings::ref() const {
    if (!*_alive) {
        throw platform::ProviderError("Settings used after its container was disposed");
    }
    return _ref;
}

// --- reads ---

void Settings::wrongType(const QString& key, const char* expected, const platform::StoreValue& found) const {
    if (!*_alive || !_warned.insert(key).second) {
        return; // the window's log went with its container
    }
    // Only the kind is named: the value may be a secret.
    _ref.logger().warning(
        QStringLiteral("Settings: \"%1\" holds %2, not %3; using its default")
            .arg(key, platform::StoreValue::kindName(found.kind()), QString::fromLatin1(expected)));
}

int Settings::readInt(const QString& key, int fallback) const {
    const platform::StoreValue value = _box.get(key);
    if (value.isNull()) {
        return fallback;
    }
    if (value.kind() == platform::StoreValue::Kind::integer) {
        const std::int64_t number = value.toInteger();
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) {
            return static_cast<int>(number);
        }
    }
    wrongType(key, "an integer", value);
    return fallback;
}

bool Settings::readBool(const QString& key, bool fallback) const {
    const platform::StoreValue value = _box.get(key);
    if (value.isNull()) {
        return fallback;
    }
    if (value.kind() == platform::StoreValue::Kind::flag) {
        return value.toBool();
    }
    wrongType(key, "a flag", value);
    return fallback;
}

QString Settings::readText(const QString& key, const QString& fallback) const {
    return readText(_box, key, fallback);
}

QString Settings::readText(const platform::Box& box, const QString& key, const QString& fallback) const {
    const platform::StoreValue value = box.get(key);
    if (value.isNull()) {
        return fallback;
    }
    if (value.kind() == platform::StoreValue::Kind::text) {
        return value.toText();
    }
    wrongType(key, "a text", value);
    return fallback;
}

QString Settings::homePath() const {
    const EngineHomePath engine = ref().read(engineHomePathProvider);
    return engine.getHomePath ? engine.getHomePath() : QString();
}

// --- writes ---

void Settings::write(const QString& key, platform::StoreValue value) {
    _warned.erase(key);
    // The store logs its own failures; a settings write is never awaited.
    _box.put(key, std::move(value));
}

int Settings::awaySecs() const {
    return readInt(keys::awaySecs, 320);
}

void Settings::setAwaySecs(int value) {
    platform::Ref& r = ref(); // before the write: all of it or nothing
    write(keys::awaySecs, value);
    const AwayTimerHook hook = r.read(awayTimerHookProvider);
    if (hook.refreshTimerForAwayStatus) {
        hook.refreshTimerForAwayStatus();
    }
}

bool Settings::presence() const {
    return readBool(keys::presence, true);
}

void Settings::setPresence(bool value) {
    write(keys::presence, value);
}

QString Settings::downloadsPath() const {
    if (!_box.containsKey(keys::downloadsPath)) {
        return homePath() + QStringLiteral("/Downloads");
    }
    return readText(keys::downloadsPath, homePath() + QStringLiteral("/Downloads"));
}

void Settings::setDownloadsPath(const QString& value) {
    write(keys::downloadsPath, value);
}

QString Settings::accountUrl() const {
    return readText(keys::accountUrl, accountUrlPrefix + ref().read(endpointProvider) + accountUrlPath);
}

void Settings::setDesign(Design) {
    // Only korvel has sets; whatever was asked for, korvel is what gets installed.
    platform::Ref& r = ref();
    write(keys::design, platform::StoreValue::record(Design::korvel));
    r.read(iconStorageProvider)->setDesign();
    r.read(designStorageProvider)->setDesign();
}

QString Settings::lang() const {
    return readText(keys::lang, QStringLiteral("ru"));
}

void Settings::setLang(const QString& value) {
    platform::Ref& r = ref();
    write(keys::lang, value);
    r.notifier(langCodeProvider).setState(std::optional<QString>(value));
}

bool Settings::systemNotifications() const {
    return readBool(keys::systemNotifications, true);
}

void Settings::setSystemNotifications(bool value) {
    write(keys::systemNotifications, value);
}

bool Settings::autoLogin() const {
    return readBool(keys::autoLogin, false);
}

void Settings::setAutoLogin(bool value) {
    write(keys::autoLogin, value);
}

int Settings::logLevel() const {
    return readInt(keys::logLevel, 3);
}

void Settings::setLogLevel(int value) {
    write(keys::logLevel, value);
}

QString Settings::recordsPath() const {
    if (!_box.containsKey(keys::recordsPath)) {
        return homePath() + QStringLiteral("/Music/vpbx-records");
    }
    return readText(keys::recordsPath, homePath() + QStringLiteral("/Music/vpbx-records"));
}

void Settings::setRecordsPath(const QString& value) {
    write(keys::recordsPath, value);
}

int Settings::rtpStartPortRange() const {
    return readInt(keys::rtpStartPortRange, 6000);
}

void Settings::setRtpStartPortRange(int value) {
    write(keys::rtpStartPortRange, value);
}

int Settings::rtpPortRage() const {
    return readInt(keys::rtpPortRage, 1000);
}

void Settings::setRtpPortRage(int value) {
    write(keys::rtpPortRage, value);
}

QString Settings::keepAliveType() const {
    return readText(keys::keepAliveType, QStringLiteral("udp"));
}

void Settings::setKeepAliveType(const QString& value) {
    write(keys::keepAliveType, value);
}

int Settings::keepAliveInterval() const {
    return readInt(keys::keepAliveInterval, 15);
}

void Settings::setKeepAliveInterval(int value) {
    write(keys::keepAliveInterval, value);
}

int Settings::regExpiresSec() const {
    return readInt(keys::regExpiresMin, 320);
}

void Settings::setRegExpiresSec(int value) {
    write(keys::regExpiresMin, value);
}

QString Settings::transport() const {
    return readText(keys::transport, QStringLiteral("UDP"));
}

void Settings::setTransport(const QString& value) {
    write(keys::transport, value);
}

int Settings::afterCallTimeAfterOutgoing() const {
    return readInt(keys::afterCallTimeAfterOutgoing, 30);
}

void Settings::setAfterCallTimeAfterOutgoing(int value) {
    write(keys::afterCallTimeAfterOutgoing, value);
}

int Settings::autoAnswerSecs() const {
    return readInt(keys::autoAnswerSecs, -1);
}

void Settings::setAutoAnswerSecs(int value) {
    write(keys::autoAnswerSecs, value);
}

bool Settings::autoRecord() const {
    return readBool(keys::autoRecord, false);
}

void Settings::setAutoRecord(bool value) {
    write(keys::autoRecord, value);
}

int Settings::microSense() const {
    return readInt(keys::microSense, 3);
}

void Settings::setMicroSense(int value) {
    write(keys::microSense, value);
}

bool Settings::noise() const {
    return readBool(keys::noise, false);
}

void Settings::setNoise(bool value) {
    write(keys::noise, value);
}

bool Settings::noiseCancel() const {
    return readBool(keys::noiseCancel, true);
}

void Settings::setNoiseCancel(bool value) {
    write(keys::noiseCancel, value);
}

bool Settings::autoVolume() const {
    return readBool(keys::autoVolume, true);
}

void Settings::setAutoVolume(bool value) {
    write(keys::autoVolume, value);
}

QString Settings::apiHost() const {
    return readText(keys::apiHost, QString());
}

void Settings::setApiHost(const QString& value) {
    write(keys::apiHost, value);
}

QString Settings::brokerUser() const {
    return readText(keys::brokerUser, QString());
}

void Settings::setBrokerUser(const QString& value) {
    write(keys::brokerUser, value);
}

QString Settings::brokerPassword() const {
    return _secrets ? readText(*_secrets, keys::brokerPassword, QString()) : QString();
}

bool Settings::setBrokerPassword(const QString& value) {
    if (_secrets == nullptr) {
        ref().logger().warning(
            QStringLiteral("Settings: no encrypted box for secrets; the broker password is not stored"));
        return false;
    }
    _warned.erase(keys::brokerPassword);
    return _secrets->put(keys::brokerPassword, value);
}

// --- change notification ---

platform::Subscription Settings::getListenable(const std::vector<QString>& keys,
                                               std::function<void()> onChange) const {
    auto context = std::make_shared<QObject>();
    std::vector<platform::StoreKey> watched(keys.begin(), keys.end());
    auto callback = [onChange = std::move(onChange)](const platform::BoxEvent&) { onChange(); };
    _box.watch(context.get(), callback, watched);
    if (_secrets != nullptr) {
        _secrets->watch(context.get(), callback, watched);
    }
    return platform::Subscription([context]() mutable { context.reset(); });
}

} // namespace talvano
