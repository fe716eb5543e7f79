#pragma once

#include "parlokit/bindings/native_types.h"

#include <QString>
#include <QStringList>

namespace parlokit {

// The engine's video capture devices and their settings.
class VideoController {
public:
    static QStringList getDeviceList();
    static QString getDefaultDevice();
    static void setDefaultDevice(const QString& device);
    // Channel name to (resolution text to list of texts).
    static CapabilitiesMap getCapabilities(const QString& device);
    static StringMap getSettings(const QString& device);
    static void applySettings(const QString& device, const StringMap& settings);
};

} // namespace parlokit
