/*
 * Applies device choices to the engine and remembers them per account. A choice is looked up by
 * name, handed to the engine and read back; only when the engine confirms it does it reach the
 * published state and the box. When the user changes to a signed-in account, the stored names go
 * through these same update methods. A role without a usable stored name shows the device the
 * engine currently has, and that fallback is not written to the box.
 */
#include "talvano/state/app_devices_notifier.h"

#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/video_controller.h"
#include "talvano/state/user_provider.h"

namespace talvano {

using parlokit::ConfigurationController;
using parlokit::VideoController;

// These texts are written to storage, so changing one would cut accounts off from the choices
// already stored under it.
QString deviceTypeName(DeviceType type) {
    switch (type) {
    case DeviceType::ringing:
        return QStringLiteral("ringing");
    case DeviceType::playback:
        return QStringLiteral("playback");
    case DeviceType::capture:
        return QStringLiteral("capture");
    case DeviceType::video:
        break;
    }
    // Video is returned after the switch so that every path ends in a value.
    return QStringLiteral("video");
}

QString toString(DeviceType type) {
    return QStringLiteral("DeviceType.") + deviceTypeName(type);
}

QString AppDevices::toString() const {
    const auto text = [](const std::optional<QString>& name) {
        return name ? *name : QStringLiteral("null");
    };
    return QStringLiteral(
               "AppDevices(captureDevice: %1, playbackDevice: %2, ringingDevice: %3, videoDevice: %4)")
        .arg(text(captureDevice), text(playbackDevice), text(ringingDevice), text(videoDevice));
}

namespace {

// The role's position in the engine's current device indexes.
int currentIndexPosition(DeviceType role) {
    switch (role) {
    case DeviceType::playback:
        return 0;
    case DeviceType::capture:
        return 1;
    // Callers ask only for audio roles: takeEngineCurrent handles video before it gets here, and
    // updateAudioDevice is called for the other three.
    case DeviceType::ringing:
    case DeviceType::video:
        break;
    }
    return 2;
}

} // namespace

AppDevicesNotifier::AppDevicesNotifier(platform::Ref& ref, platform::Box* box)
    : StateNotifier(AppDevices{}), _ref(ref), _box(box) {
    ref.listen(userProvider, [this](const AppUser& previous, const AppUser& next) {
        // A change to an anonymous user leaves both the engine and the shown devices as they are.
        if (!next.anon && !(previous == next)) {
            loadDevicesForAccount();
        }
    });
}

bool AppDevicesNotifier::updateCaptureDevice(const QString& name) {
    return updateAudioDevice(DeviceType::capture, name);
}

bool AppDevicesNotifier::updatePlaybackDevice(const QString& name) {
    return updateAudioDevice(DeviceType::playback, name);
}

bool AppDevicesNotifier::updateRingingDevice(const QString& name) {
    return updateAudioDevice(DeviceType::ringing, name);
}

// Shared by the three audio roles. The engine works with indexes, which are looked up afresh from
// the name each time; the name is what gets stored.
bool AppDevicesNotifier::updateAudioDevice(DeviceType role, const QString& name) {
    // Ringing is an output too, so only capture searches the input devices.
    const bool input = role == DeviceType::capture;
    const int index = input ? ConfigurationController::getAudioInputDeviceIndex(name)
                            : ConfigurationController::getAudioOutputDeviceIndex(name);
    // An unknown name ends here, before the engine or the stored choice is touched.
    if (index == -1) {
        return false;
    }
    switch (role) {
    case DeviceType::capture:
        ConfigurationController::setAudioInputDevice(index);
        break;
    case DeviceType::playback:
        ConfigurationController::setAudioOutputDevice(index);
        break;
    case DeviceType::ringing:
    case DeviceType::video:
        ConfigurationController::setAudioRingtoneDevice(index);
        break;
    }
    const auto current = ConfigurationController::getCurrentAudioDevicesIndex();
    // The engine's own report decides, not the call above. A list too short for the role yields
    // -1, which cannot equal the index at this point.
    if (current.value(currentIndexPosition(role), -1) != index) {
        return false;
    }
    setField(role, name);
    saveToDatabase(role, name);
    return true;
}

bool AppDevicesNotifier::updateVideoDevice(const QString& name) {
    if (!VideoController::getDeviceList().contains(name)) {
        return false;
    }
    VideoController::setDefaultDevice(name);
    // A camera the engine cannot open stays unused: it is neither kept nor shown.
    if (VideoController::getDefaultDevice() != name) {
        return false;
    }
    saveToDatabase(DeviceType::video, name);
    setField(DeviceType::video, name);
    return true;
}

void AppDevicesNotifier::setField(DeviceType role, const std::optional<QString>& name) {
    // The other three roles are carried over from the present state; an empty name clears just
    // this one.
    AppDevices next = state();
    switch (role) {
    case DeviceType::capture:
        next.captureDevice = name;
        break;
    case DeviceType::playback:
        next.playbackDevice = name;
        break;
    case DeviceType::ringing:
        next.ringingDevice = name;
        break;
    case DeviceType::video:
        next.videoDevice = name;
        break;
    }
    setState(std::move(next));
}

void AppDevicesNotifier::saveToDatabase(DeviceType role, const QString& name) {
    if (_box == nullptr) {
        _ref.logger().warning(QStringLiteral("no device store: the device choice is not kept"));
        return;
    }
    // The account is read at the moment of saving, so the choice goes to whoever is the current
    // user then.
    const QString key = _ref.read(userProvider).fullId();
    const platform::StoreValue stored = _box->get(key);
    platform::StoreValue::Map map;
    // The stored map is extended, not replaced: saving a new microphone keeps the stored speaker
    // and camera. A value of another kind is dropped in favour of a new map.
    if (stored.kind() == platform::StoreValue::Kind::map) {
        map = stored.toMap();
    }
    map[deviceTypeName(role)] = name;
    _box->put(key, platform::StoreValue(std::move(map)));
}

// Changes only the state. A stored headset that is unplugged today thus stays in the box and is
// tried again when the account is next loaded.
void AppDevicesNotifier::takeEngineCurrent(DeviceType role) {
    if (role == DeviceType::video) {
        setField(role, VideoController::getDefaultDevice());
        return;
    }
    const QStringList devices = role == DeviceType::capture
                                    ? ConfigurationController::getAudioInputDeviceList()
                                    : ConfigurationController::getAudioOutputDeviceList();
    const int index =
        ConfigurationController::getCurrentAudioDevicesIndex().value(currentIndexPosition(role), -1);
    setField(role,
             index >= 0 && index < devices.size() ? std::optional<QString>(devices[index]) : std::nullopt);
}

void AppDevicesNotifier::loadDevicesForAccount() {
    // Stays empty without a box or a stored map, and then each role falls back to the engine's
    // device.
    platform::StoreValue::Map stored;
    if (_box != nullptr) {
        const platform::StoreValue value = _box->get(_ref.read(userProvider).fullId());
        if (value.kind() == platform::StoreValue::Kind::map) {
            // A copy taken before the loop: the updates below write to the same box entry, and the
            // loop must not depend on that.
            stored = value.toMap();
        }
    }
    for (const DeviceType role :
         {DeviceType::ringing, DeviceType::playback, DeviceType::capture, DeviceType::video}) {
        const auto it = stored.find(deviceTypeName(role));
        bool selected = false;
        // A value that is not text counts as no choice.
        if (it != stored.end() && it->second.kind() == platform::StoreValue::Kind::text) {
            const QString name = it->second.toText();
            switch (role) {
            case DeviceType::ringing:
                // A successful update also saves the name again, which leaves the stored choice
                // unchanged.
                selected = updateRingingDevice(name);
                break;
            case DeviceType::playback:
                selected = updatePlaybackDevice(name);
                break;
            case DeviceType::capture:
                selected = updateCaptureDevice(name);
                break;
            case DeviceType::video:
                selected = updateVideoDevice(name);
                break;
            }
        }
        // Reached both when nothing was stored and when the engine did not take the stored device;
        // each role is decided by itself, so a missing camera does not affect the speaker.
        if (!selected) {
            takeEngineCurrent(role);
        }
    }
}

} // namespace talvano
