#pragma once

#include "parlokit/bindings/native_types.h"

#include <QString>
#include <QStringList>

namespace parlokit {

// The engine's account, codec, device, volume and message operations. Each is
// one synchronous engine call on the UI thread; results come as the engine gives them.
class ConfigurationController {
public:
    static StringMap getAccountTemplate(const QString& accountType);
    // The detail map comes first, the account id second.
    static QString addAccount(const StringMap& details, const QString& accountId);
    static void removeAccount(const QString& accountId);
    static QStringList getAccountList();
    static StringMap getAccountDetails(const QString& accountId);
    static void setAccountActive(const QString& accountId, bool active);
    static void sendRegister(const QString& accountId, bool enable);
    static QString applicationProxy();
    static UIntList getCodecList();
    static StringMap getCodecDetails(const QString& accountId, uint32_t codecId);
    static void setActiveCodecList(const QString& accountId, const UIntList& codecIds);
    static QStringList getAudioInputDeviceList();
    static QStringList getAudioOutputDeviceList();
    static int getAudioInputDeviceIndex(const QString& device);
    static int getAudioOutputDeviceIndex(const QString& device);
    static void setAudioInputDevice(int index);
    static void setAudioOutputDevice(int index);
    static void setAudioRingtoneDevice(int index);
    // [0] playback in the output list, [1] capture in the input list, [2] ringing in
    // the output list. A list of any other length fails with TypeError.
    static IntList getCurrentAudioDevicesIndex();
    static void setVolume(const QString& device, double level);
    static QString getHomePath();
    static uint64_t sendTextMessage(const QString& accountId, const QString& to, const StringMap& content);
};

} // namespace parlokit
