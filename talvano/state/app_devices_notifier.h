#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "platform/store/box.h"
#include "talvano/state/app_devices.h"

namespace talvano {

// Remembers per account which microphone, speaker, ringing device and camera the engine
// uses: applies the stored choice at each sign-in and stores every new choice in the box
// "user_devs" (key: the account's full id; value: role name to device name). UI thread only.
class AppDevicesNotifier : public platform::StateNotifier<AppDevices> {
public:
    AppDevicesNotifier(platform::Ref& ref, platform::Box* box);

    // Whether the engine now uses the device of that name for the role.
    bool updateCaptureDevice(const QString& name);
    bool updatePlaybackDevice(const QString& name);
    bool updateRingingDevice(const QString& name);
    // Whether the engine knows the camera; it becomes the engine's default camera.
    bool updateVideoDevice(const QString& name);

    void saveToDatabase(DeviceType role, const QString& name);
    void loadDevicesForAccount();

private:
    bool updateAudioDevice(DeviceType role, const QString& name);
    void setField(DeviceType role, const std::optional<QString>& name);
    void takeEngineCurrent(DeviceType role);

    platform::Ref& _ref;
    platform::Box* _box;
};

// The open box "user_devs" (the shell overrides it with the box its store opened).
inline const platform::Provider<platform::Box*> userDevicesBoxProvider{
    "userDevicesBoxProvider", [](platform::Ref&) -> platform::Box* { return nullptr; }};

inline const platform::NotifierProvider<AppDevicesNotifier> appDevicesProvider{
    "appDevicesProvider", [](platform::Ref& ref) {
        return std::make_unique<AppDevicesNotifier>(ref, ref.read(userDevicesBoxProvider));
    }};

} // namespace talvano

PLATFORM_STATE_EXTERN(talvano::AppDevices);
