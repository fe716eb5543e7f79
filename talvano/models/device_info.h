#pragma once

#include <QString>

#include <random>

namespace talvano {

// 16 characters drawn uniformly from A-Z, a-z and 0-9 (a plain, not cryptographic,
// generator: this is an installation id, not a secret).
QString getRandomString(std::mt19937& generator);

struct DeviceInfo {
    // The device id; replaced by the stored or handed-in one.
    QString preloadedId;

    // A new DeviceInfo with a fresh random id.
    static DeviceInfo fresh(std::mt19937& generator) { return DeviceInfo{getRandomString(generator)}; }

    bool operator==(const DeviceInfo&) const = default;
};

} // namespace talvano
