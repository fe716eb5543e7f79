#pragma once

#include <QString>

#include <optional>

namespace talvano {

// The device roles, in this order.
enum class DeviceType { ringing, playback, capture, video };

// "ringing", "playback", "capture", "video": the keys of the stored device map.
QString deviceTypeName(DeviceType type);
// "DeviceType." + the member name.
QString toString(DeviceType type);

// The chosen devices of the signed-in account.
struct AppDevices {
    std::optional<QString> captureDevice;
    std::optional<QString> playbackDevice;
    std::optional<QString> ringingDevice;
    std::optional<QString> videoDevice;

    bool operator==(const AppDevices&) const = default;

    QString toString() const;
};

} // namespace talvano
