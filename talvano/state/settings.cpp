/*
 * Keeps typed settings in one or two boxes, driven by descriptors that pair each stored key with
 * its default, its box and an optional step after writing. A named accessor passes its descriptor
 * to get() or set(): get() picks the box, converts the stored value through StoredAs and falls
 * back to the default, while set() stores and then runs the step. The alive flag, shared with the
 * container's dispose callback, guards each use of the Ref. The set of warned keys links the two
 * paths: a bad value is logged once, and a write to that key arms the warning again.
 */
#include "talvano/state/settings.h"

#include "talvano/state/design_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/settings_hooks.h"
#include "talvano/state/settings_keys.h"
#include "talvano/state/settings_providers.h"

#include <QObject>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

namespace talvano {

namespace keys = settings_keys;

namespace {

const QString accountUrlPrefix = QStringLiteral("https://");
const QString accountUrlPath = QStringLiteral("/lk_new/#/user?talvano");

// The engine's home folder, the base of the folder defaults.
QString engineHome(platform::Ref& ref) {
    // An unset function yields an empty string here, because calling an empty std::function would
    // throw.
    const EngineHomePath engine = ref.read(engineHomePathProvider);
    return engine.getHomePath ? engine.getHomePath() : QString();
}

// How each value type is kept in the box.
template <typename T> struct StoredAs;

// The primary template has no body, so a value type without a specialisation fails to compile
// instead of being read wrongly. Each from() gives nullopt for a value it cannot represent, which
// get() turns into the key's default.
template <> struct StoredAs<int> {
    static constexpr const char* expected = "an integer";
    static std::optional<int> from(const platform::StoreValue& value) {
        if (value.kind() != platform::StoreValue::Kind::integer) {
            return std::nullopt;
        }
        const std::int64_t number = value.toInteger();
        // The store keeps 64-bit integers, so the range is checked before narrowing. A stored
        // awaySecs of 3000000000 exceeds 2147483647 and reads as the default 320 rather than a
        // wrapped number.
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return static_cast<int>(number);
    }
};

template <> struct StoredAs<bool> {
    static constexpr const char* expected = "a flag";
    static std::optional<bool> from(const platform::StoreValue& value) {
        if (value.kind() != platform::StoreValue::Kind::flag) {
            return std::nullopt;
        }
        return value.toBool();
    }
};

template <> struct StoredAs<QString> {
    static constexpr const char* expected = "a text";
    static std::optional<QString> from(const platform::StoreValue& value) {
        if (value.kind() != platform::StoreValue::Kind::text) {
            return std::nullopt;
        }
        return value.toText();
    }
};

} // namespace

namespace setting {

// Designated initialisers must follow the field order of SettingKey, and the lambdas must capture
// nothing, since the fields are plain function pointers.
const SettingKey<int> awaySecs{
    .name = keys::awaySecs,
    .fallback = 320,
    .afterWrite =
        [](platform::Ref& ref, const int&) {
            // The default hook holds an empty function, so it is tested before the call; the new
            // value is not passed along, only the fact that it changed.
            const AwayTimerHook hook = ref.read(awayTimerHookProvider);
            if (hook.refreshTimerForAwayStatus) {
                hook.refreshTimerForAwayStatus();
            }
        },
};
const SettingKey<bool> presence{.name = keys::presence, .fallback = true};
// The computed default takes precedence over fallback and is never written back, so the path
// follows the engine's home folder until one is stored. A home of "/home/u" gives
// "/home/u/Downloads".
const SettingKey<QString> downloadsPath{
    .name = keys::downloadsPath,
    .computedDefault = [](platform::Ref& ref) { return engineHome(ref) + QStringLiteral("/Downloads"); },
};
// Not writable means set() throws for this key, yet get() still prefers a text already in the box
// over the computed address.
const SettingKey<QString> accountUrl{
    .name = keys::accountUrl,
    .computedDefault =
        [](platform::Ref& ref) { return accountUrlPrefix + ref.read(endpointProvider) + accountUrlPath; },
    .writable = false,
};
const SettingKey<QString> lang{
    .name = keys::lang,
    .fallback = QStringLiteral("ru"),
    .afterWrite =
        [](platform::Ref& ref, const QString& value) {
            // Passes the same text to langCodeProvider, wrapped in an optional because that is the
            // type of its state.
            ref.notifier(langCodeProvider).setState(std::optional<QString>(value));
        },
};
const SettingKey<bool> systemNotifications{.name = keys::systemNotifications, .fallback = true};
const SettingKey<bool> autoLogin{.name = keys::autoLogin, .fallback = false};
const SettingKey<int> logLevel{.name = keys::logLevel, .fallback = 3};
const SettingKey<QString> recordsPath{
    .name = keys::recordsPath,
    .computedDefault =
        [](platform::Ref& ref) { return engineHome(ref) + QStringLiteral("/Music/vpbx-records"); },
};
const SettingKey<int> rtpStartPortRange{.name = keys::rtpStartPortRange, .fallback = 6000};
const SettingKey<int> rtpPortRage{.name = keys::rtpPortRage, .fallback = 1000};
const SettingKey<QString> keepAliveType{.name = keys::keepAliveType, .fallback = QStringLiteral("udp")};
const SettingKey<int> keepAliveInterval{.name = keys::keepAliveInterval, .fallback = 15};
// Descriptor and stored key differ in name; pointing this at another key would leave values
// already saved unread.
const SettingKey<int> regExpiresSec{.name = keys::regExpiresMin, .fallback = 320};
const SettingKey<QString> transport{.name = keys::transport, .fallback = QStringLiteral("UDP")};
const SettingKey<int> afterCallTimeAfterOutgoing{.name = keys::afterCallTimeAfterOutgoing, .fallback = 30};
// The default is negative because 0 already has a meaning of its own, answering immediately.
const SettingKey<int> autoAnswerSecs{.name = keys::autoAnswerSecs, .fallback = -1};
const SettingKey<bool> autoRecord{.name = keys::autoRecord, .fallback = false};
const SettingKey<int> microSense{.name = keys::microSense, .fallback = 3};
const SettingKey<bool> noise{.name = keys::noise, .fallback = false};
const SettingKey<bool> noiseCancel{.name = keys::noiseCancel, .fallback = true};
const SettingKey<bool> autoVolume{.name = keys::autoVolume, .fallback = true};
// With no fallback given, the default is a default-constructed QString.
const SettingKey<QString> apiHost{.name = keys::apiHost};
const SettingKey<QString> brokerUser{.name = keys::brokerUser};
// The one descriptor here that leaves the plain box. Without a secrets box, get() gives the
// default and set() returns false; neither falls back to the plain box.
const SettingKey<QString> brokerPassword{.name = keys::brokerPassword, .box = SettingBox::secrets};
const SettingKey<QString> siteUrl{.name = keys::siteUrl};

// A new descriptor has to be added here by hand as well as declared in the header; nothing ties
// the two lists together. The table is static, so the returned span stays valid after the call.
std::span<const AnySettingKey> all() {
    static const AnySettingKey table[] = {
        &awaySecs,
        &presence,
        &downloadsPath,
        &accountUrl,
        &lang,
        &systemNotifications,
        &autoLogin,
        &logLevel,
        &recordsPath,
        &rtpStartPortRange,
        &rtpPortRage,
        &keepAliveType,
        &keepAliveInterval,
        &regExpiresSec,
        &transport,
        &afterCallTimeAfterOutgoing,
        &autoAnswerSecs,
        &autoRecord,
        &microSense,
        &noise,
        &noiseCancel,
        &autoVolume,
        &apiHost,
        &brokerUser,
        &brokerPassword,
        &siteUrl,
    };
    return table;
}

} // namespace setting

// The plain box is required and its absence throws, while a missing secrets box is tolerated. The
// result keeps references to the Ref and the box, not copies.
std::shared_ptr<Settings> makeSettings(platform::Ref& ref) {
    platform::Box* box = ref.read(settingsBoxProvider);
    if (box == nullptr) {
        throw std::logic_error("settingsProvider: no settings box in this window");
    }
    platform::Box* secrets = ref.read(settingsSecretsBoxProvider);
    // An unencrypted box is treated as if none had been given, so a secret is neither read from it
    // nor written to it. This is the only place that checks encryption; the constructor takes the
    // pointer as it is.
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
    // The callback holds its own share of the flag instead of capturing this, so it stays valid
    // even if the Settings object is destroyed before the container.
    ref.onDispose([alive = _alive] { *alive = false; });
}

// Go through this rather than _ref wherever the container may be gone: the flag must be tested
// before the reference is touched.
platform::Ref& Settings::ref() const {
    if (!*_alive) {
        throw platform::ProviderError("Settings used after its container was disposed");
    }
    return _ref;
}

platform::Box* Settings::boxFor(SettingBox box) const {
    return box == SettingBox::secrets ? _secrets : &_box;
}

void Settings::wrongType(const QString& key, const char* expected, const platform::StoreValue& found) const {
    // The order of the tests matters: after disposal nothing is inserted, and insert() reports
    // true only for the first bad read of a key. Returning quietly instead of calling ref() lets
    // get() still deliver a plain default then.
    if (!*_alive || !_warned.insert(key).second) {
        return; // the window's log went with its container
    }
    // Only the kind is named: the value may be a secret.
    _ref.logger().warning(
        QStringLiteral("Settings: \"%1\" holds %2, not %3; using its default")
            .arg(key, platform::StoreValue::kindName(found.kind()), QString::fromLatin1(expected)));
}

// --- generic access ---

template <typename T> T Settings::get(const SettingKey<T>& key) const {
    if (const platform::Box* box = boxFor(key.box)) {
        const platform::StoreValue value = box->get(key.name);
        // A null value counts as absent and leads to the default without a warning; only a value
        // that is present but unusable is reported.
        if (!value.isNull()) {
            if (std::optional<T> stored = StoredAs<T>::from(value)) {
                return *std::move(stored);
            }
            wrongType(key.name, StoredAs<T>::expected, value);
        }
    }
    // Only a computed default needs the container; a stored value never does.
    return key.computedDefault ? key.computedDefault(ref()) : key.fallback;
}

// Checks come before any change: a read-only key throws, a missing box returns false, and neither
// path runs the step after writing.
template <typename T> bool Settings::set(const SettingKey<T>& key, const T& value) {
    if (!key.writable) {
        throw std::logic_error("Settings: \"" + key.name.toStdString() + "\" is never written");
    }
    platform::Box* box = boxFor(key.box);
    if (box == nullptr) {
        // Logging needs the container, so after disposal this path throws ProviderError instead of
        // returning false.
        ref().logger().warning(
            QStringLiteral("Settings: no encrypted box for secrets; \"%1\" is not stored").arg(key.name));
        return false;
    }
    platform::Ref* r = key.afterWrite ? &ref() : nullptr; // before the write: all of it or nothing
    // Arms the warning again, so a wrong value that appears after this write is reported once
    // more.
    _warned.erase(key.name);
    // The store logs its own failures; a settings write is never awaited.
    const bool stored = box->put(key.name, value);
    // Runs whatever put() returned, so the timer or language step follows the requested value even
    // when the store refused it.
    if (key.afterWrite) {
        key.afterWrite(*r, value);
    }
    return stored;
}

// The template bodies live in this file, so other files can link only against the types
// instantiated here. A further value type needs a StoredAs specialisation, both instantiations and
// an entry in AnySettingKey.
template int Settings::get<int>(const SettingKey<int>&) const;
template bool Settings::get<bool>(const SettingKey<bool>&) const;
template QString Settings::get<QString>(const SettingKey<QString>&) const;
template bool Settings::set<int>(const SettingKey<int>&, const int&);
template bool Settings::set<bool>(const SettingKey<bool>&, const bool&);
template bool Settings::set<QString>(const SettingKey<QString>&, const QString&);

// --- named accessors ---

int Settings::awaySecs() const {
    return get(setting::awaySecs);
}

// Like the other void setters built on set(), this drops the result; a caller that must know
// whether the value was stored calls set() with the descriptor.
void Settings::setAwaySecs(int value) {
    set(setting::awaySecs, value);
}

bool Settings::presence() const {
    return get(setting::presence);
}

// Without a step after writing, the Ref is never needed, so this still stores after disposal,
// whereas setAwaySecs() and setLang() throw before storing.
void Settings::setPresence(bool value) {
    set(setting::presence, value);
}

// After disposal a stored path is still returned, but an absent one throws, because computing the
// default needs the Ref.
QString Settings::downloadsPath() const {
    return get(setting::downloadsPath);
}

void Settings::setDownloadsPath(const QString& value) {
    set(setting::downloadsPath, value);
}

QString Settings::accountUrl() const {
    return get(setting::accountUrl);
}

void Settings::setDesign(Design) {
    // Only korvel has sets; whatever was asked for, korvel is what gets installed.
    platform::Ref& r = ref();
    // Written straight to the box, since set() handles only int, bool and QString. The Ref was
    // obtained first, so a disposed container throws before anything is stored.
    _box.put(keys::design, platform::StoreValue::record(Design::korvel));
    r.read(iconStorageProvider)->setDesign();
    r.read(designStorageProvider)->setDesign();
}

QString Settings::lang() const {
    return get(setting::lang);
}

void Settings::setLang(const QString& value) {
    set(setting::lang, value);
}

bool Settings::systemNotifications() const {
    return get(setting::systemNotifications);
}

void Settings::setSystemNotifications(bool value) {
    set(setting::systemNotifications, value);
}

bool Settings::autoLogin() const {
    return get(setting::autoLogin);
}

void Settings::setAutoLogin(bool value) {
    set(setting::autoLogin, value);
}

int Settings::logLevel() const {
    return get(setting::logLevel);
}

void Settings::setLogLevel(int value) {
    set(setting::logLevel, value);
}

QString Settings::recordsPath() const {
    return get(setting::recordsPath);
}

void Settings::setRecordsPath(const QString& value) {
    set(setting::recordsPath, value);
}

int Settings::rtpStartPortRange() const {
    return get(setting::rtpStartPortRange);
}

void Settings::setRtpStartPortRange(int value) {
    set(setting::rtpStartPortRange, value);
}

int Settings::rtpPortRage() const {
    return get(setting::rtpPortRage);
}

void Settings::setRtpPortRage(int value) {
    set(setting::rtpPortRage, value);
}

QString Settings::keepAliveType() const {
    return get(setting::keepAliveType);
}

void Settings::setKeepAliveType(const QString& value) {
    set(setting::keepAliveType, value);
}

int Settings::keepAliveInterval() const {
    return get(setting::keepAliveInterval);
}

void Settings::setKeepAliveInterval(int value) {
    set(setting::keepAliveInterval, value);
}

int Settings::regExpiresSec() const {
    return get(setting::regExpiresSec);
}

void Settings::setRegExpiresSec(int value) {
    set(setting::regExpiresSec, value);
}

QString Settings::transport() const {
    return get(setting::transport);
}

void Settings::setTransport(const QString& value) {
    set(setting::transport, value);
}

int Settings::afterCallTimeAfterOutgoing() const {
    return get(setting::afterCallTimeAfterOutgoing);
}

void Settings::setAfterCallTimeAfterOutgoing(int value) {
    set(setting::afterCallTimeAfterOutgoing, value);
}

int Settings::autoAnswerSecs() const {
    return get(setting::autoAnswerSecs);
}

void Settings::setAutoAnswerSecs(int value) {
    set(setting::autoAnswerSecs, value);
}

bool Settings::autoRecord() const {
    return get(setting::autoRecord);
}

void Settings::setAutoRecord(bool value) {
    set(setting::autoRecord, value);
}

int Settings::microSense() const {
    return get(setting::microSense);
}

void Settings::setMicroSense(int value) {
    set(setting::microSense, value);
}

bool Settings::noise() const {
    return get(setting::noise);
}

void Settings::setNoise(bool value) {
    set(setting::noise, value);
}

bool Settings::noiseCancel() const {
    return get(setting::noiseCancel);
}

void Settings::setNoiseCancel(bool value) {
    set(setting::noiseCancel, value);
}

bool Settings::autoVolume() const {
    return get(setting::autoVolume);
}

void Settings::setAutoVolume(bool value) {
    set(setting::autoVolume, value);
}

QString Settings::apiHost() const {
    return get(setting::apiHost);
}

void Settings::setApiHost(const QString& value) {
    set(setting::apiHost, value);
}

QString Settings::brokerUser() const {
    return get(setting::brokerUser);
}

void Settings::setBrokerUser(const QString& value) {
    set(setting::brokerUser, value);
}

QString Settings::brokerPassword() const {
    return get(setting::brokerPassword);
}

// Passes on the result of set(), since a missing secrets box is an expected case the caller may
// have to report.
bool Settings::setBrokerPassword(const QString& value) {
    return set(setting::brokerPassword, value);
}

// --- change notification ---

platform::Subscription Settings::getListenable(const std::vector<QString>& keys,
                                               std::function<void()> onChange) const {
    // This object serves only as the lifetime token of the watches: both are tied to it, and
    // destroying it ends them.
    auto context = std::make_shared<QObject>();
    std::vector<platform::StoreKey> watched(keys.begin(), keys.end());
    auto callback = [onChange = std::move(onChange)](const platform::BoxEvent&) { onChange(); };
    // The same keys are watched in both boxes, because a key given as bare text does not tell
    // which box keeps it. The callback is passed as an lvalue, so it remains usable for the second
    // watch.
    _box.watch(context.get(), callback, watched);
    if (_secrets != nullptr) {
        _secrets->watch(context.get(), callback, watched);
    }
    // The subscription holds the last share of the token once this function returns, so dropping
    // it ends both watches without touching this Settings.
    return platform::Subscription([context]() mutable { context.reset(); });
}

} // namespace talvano
