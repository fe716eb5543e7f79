#pragma once

#include "platform/state/state.h"
#include "platform/store/box.h"
#include "talvano/state/settings_keys.h"
#include "talvano/styles/design.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace talvano {

// Typed facade over the box "settings" of the main window: one read per key that
// supplies the key's default, one write per key that stores at once. Reads of a value
// of another type give the default and log a warning (once, until the key is written).
// Only the main window has one. It may be held past its container's end (a page's task
// that resumes later): then every operation that needs the container throws ProviderError
// and does nothing, while reads that need only the box keep working.
class Settings {
public:
    // `box` is the open box "settings"; `secrets`, when given, an encrypted box that
    // holds the broker password (without one the password is neither read nor stored).
    Settings(platform::Ref& ref, platform::Box& box, platform::Box* secrets);
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    platform::Box& box() const { return _box; }
    // False once the container that made this Settings has disposed it.
    bool alive() const noexcept { return *_alive; }

    // Generic access by descriptor (see setting::all() for every key), for int, bool and
    // QString keys. `get` gives the key's default while it is absent or of another type.
    template <typename T> T get(const SettingKey<T>& key) const;
    // Stores at once, then runs the key's after-write step. False when the key's box is
    // missing (a secret without an encrypted box: nothing is stored) or the store refused
    // it; std::logic_error for a key that is never written.
    template <typename T> bool set(const SettingKey<T>& key, const T& value);
    // Calls `onChange` after each write of the key until the Subscription is dropped.
    template <typename T>
    [[nodiscard]] platform::Subscription observe(const SettingKey<T>& key,
                                                 std::function<void()> onChange) const {
        return getListenable({key.name}, std::move(onChange));
    }

    int awaySecs() const;
    // Also restarts the away timer.
    void setAwaySecs(int value);

    bool presence() const;
    void setPresence(bool value);

    // Defaults to the engine's home folder + "/Downloads", computed at each read.
    QString downloadsPath() const;
    void setDownloadsPath(const QString& value);

    // Defaults to "https://" + the current PBX API host + "/lk_new/#/user?talvano".
    QString accountUrl() const;

    // Stores korvel whatever is passed (the only design there is), then installs the
    // window's icon sets and its colour and text-style sets.
    void setDesign(Design design);

    QString lang() const;
    // Also switches the window's language code.
    void setLang(const QString& value);

    bool systemNotifications() const;
    void setSystemNotifications(bool value);

    bool autoLogin() const;
    void setAutoLogin(bool value);

    int logLevel() const;
    void setLogLevel(int value);

    // Defaults to the engine's home folder + "/Music/vpbx-records".
    QString recordsPath() const;
    void setRecordsPath(const QString& value);

    int rtpStartPortRange() const;
    void setRtpStartPortRange(int value);

    int rtpPortRage() const;
    void setRtpPortRage(int value);

    QString keepAliveType() const;
    void setKeepAliveType(const QString& value);

    int keepAliveInterval() const;
    void setKeepAliveInterval(int value);

    // Seconds, kept under the key "regExpiresMin".
    int regExpiresSec() const;
    void setRegExpiresSec(int value);

    QString transport() const;
    void setTransport(const QString& value);

    int afterCallTimeAfterOutgoing() const;
    void setAfterCallTimeAfterOutgoing(int value);

    // -1 none, 0 immediately.
    int autoAnswerSecs() const;
    void setAutoAnswerSecs(int value);

    bool autoRecord() const;
    void setAutoRecord(bool value);

    int microSense() const;
    void setMicroSense(int value);

    bool noise() const;
    void setNoise(bool value);

    bool noiseCancel() const;
    void setNoiseCancel(bool value);

    bool autoVolume() const;
    void setAutoVolume(bool value);

    // The PBX API host the sign-in page starts with.
    QString apiHost() const;
    void setApiHost(const QString& value);

    QString brokerUser() const;
    void setBrokerUser(const QString& value);

    // Kept only in the encrypted secrets box; never logged.
    QString brokerPassword() const;
    // False when there is no encrypted secrets box (nothing is stored then).
    bool setBrokerPassword(const QString& value);

    // Calls `onChange` after each write of one of the box keys (any key when empty)
    // until the Subscription is dropped.
    [[nodiscard]] platform::Subscription getListenable(const std::vector<QString>& keys,
                                                       std::function<void()> onChange) const;

private:
    // The box that keeps a key, or nullptr (secrets without an encrypted box).
    platform::Box* boxFor(SettingBox box) const;
    void wrongType(const QString& key, const char* expected, const platform::StoreValue& found) const;
    // The Ref, or ProviderError once the container is gone (the Ref is freed with it).
    platform::Ref& ref() const;

    platform::Ref& _ref;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true); // cleared by the Ref's onDispose
    platform::Box& _box;
    platform::Box* _secrets;
    mutable std::set<QString> _warned;
};

} // namespace talvano
