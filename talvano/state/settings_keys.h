#pragma once

#include <QString>

#include <span>
#include <variant>

namespace platform {
class Ref;
} // namespace platform

// Keys of the box "settings" that Settings reads and writes.
namespace talvano::settings_keys {

inline const QString awaySecs = QStringLiteral("awaySecs");
inline const QString presence = QStringLiteral("presence");
inline const QString downloadsPath = QStringLiteral("downloadsPath");
inline const QString accountUrl = QStringLiteral("accountUrl");
inline const QString design = QStringLiteral("design");
inline const QString lang = QStringLiteral("lang");
inline const QString systemNotifications = QStringLiteral("systemNotifications");
inline const QString autoLogin = QStringLiteral("autoLogin");
inline const QString logLevel = QStringLiteral("logLevel");
inline const QString recordsPath = QStringLiteral("recordsPath");
inline const QString rtpStartPortRange = QStringLiteral("rtpStartPortRange");
inline const QString rtpPortRage = QStringLiteral("rtpPortRage");
inline const QString keepAliveType = QStringLiteral("keepAliveType");
inline const QString keepAliveInterval = QStringLiteral("keepAliveInterval");
// Holds seconds despite its name; Settings::regExpiresSec reads and writes it.
inline const QString regExpiresMin = QStringLiteral("regExpiresMin");
inline const QString transport = QStringLiteral("transport");
inline const QString afterCallTimeAfterOutgoing = QStringLiteral("afterCallTimeAfterOutgoing");
inline const QString autoAnswerSecs = QStringLiteral("autoAnswerSecs");
inline const QString autoRecord = QStringLiteral("autoRecord");
inline const QString microSense = QStringLiteral("microSense");
inline const QString noise = QStringLiteral("noise");
inline const QString noiseCancel = QStringLiteral("noiseCancel");
inline const QString autoVolume = QStringLiteral("autoVolume");
// The PBX API host the sign-in page starts with (no scheme, no path).
inline const QString apiHost = QStringLiteral("apiHost");
// The default message-broker account. The password lives in the encrypted secrets box.
inline const QString brokerUser = QStringLiteral("brokerUser");
inline const QString brokerPassword = QStringLiteral("brokerPassword");
// The web site the about page links to; empty: no link.
inline const QString siteUrl = QStringLiteral("siteUrl");

} // namespace talvano::settings_keys

namespace talvano {

// Which box keeps a setting: the plain box "settings" or the encrypted box for secrets.
enum class SettingBox { settings, secrets };

// One typed setting: its stored key, its default and what a write does besides storing.
// Settings::get/set/observe take one, so a settings page binds a row to a key generically;
// the named accessors of Settings are thin wrappers on the same descriptors.
template <typename T> struct SettingKey {
    using Value = T;
    const QString& name;
    // The value read while the key is absent or holds another type.
    T fallback{};
    // When set, the default is computed from the window's state at each read that needs it.
    T (*computedDefault)(platform::Ref&) = nullptr;
    // Runs after the value was stored (the away timer, the language code).
    void (*afterWrite)(platform::Ref&, const T&) = nullptr;
    // False for a key the program reads but never writes.
    bool writable = true;
    SettingBox box = SettingBox::settings;
};

using AnySettingKey =
    std::variant<const SettingKey<int>*, const SettingKey<bool>*, const SettingKey<QString>*>;

// The typed keys (the design, a stored record written only through Settings::setDesign,
// is not among them).
namespace setting {

extern const SettingKey<int> awaySecs;
extern const SettingKey<bool> presence;
extern const SettingKey<QString> downloadsPath;
extern const SettingKey<QString> accountUrl;
extern const SettingKey<QString> lang;
extern const SettingKey<bool> systemNotifications;
extern const SettingKey<bool> autoLogin;
extern const SettingKey<int> logLevel;
extern const SettingKey<QString> recordsPath;
extern const SettingKey<int> rtpStartPortRange;
extern const SettingKey<int> rtpPortRage;
extern const SettingKey<QString> keepAliveType;
extern const SettingKey<int> keepAliveInterval;
// Seconds, kept under the key "regExpiresMin".
extern const SettingKey<int> regExpiresSec;
extern const SettingKey<QString> transport;
extern const SettingKey<int> afterCallTimeAfterOutgoing;
extern const SettingKey<int> autoAnswerSecs;
extern const SettingKey<bool> autoRecord;
extern const SettingKey<int> microSense;
extern const SettingKey<bool> noise;
extern const SettingKey<bool> noiseCancel;
extern const SettingKey<bool> autoVolume;
extern const SettingKey<QString> apiHost;
extern const SettingKey<QString> brokerUser;
extern const SettingKey<QString> brokerPassword;
extern const SettingKey<QString> siteUrl;

// Every key above, in this order.
std::span<const AnySettingKey> all();

} // namespace setting

} // namespace talvano
