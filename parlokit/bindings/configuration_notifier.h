/*
 * Lets the application hear of changes to accounts, messages, devices and volume by overriding
 * pure methods. Client::loadSignals takes this listener together with the call, presence and video
 * ones, and wraps it in a proxy for the engine. The number behind each method is its slot, 0 to
 * 16.
 */
#pragma once

#include "parlokit/bindings/native_listener.h"
#include "parlokit/bindings/native_types.h"

namespace parlokit {

// Account, message, device and volume events of the engine, one method per slot.
class ConfigurationNotifier : public NativeListener {
public:
    // Just the pointer can be handed over here: the overrides belong to a derived object not yet
    // constructed, so no event may arrive before its constructor ends.
    ConfigurationNotifier() : NativeListener(ListenerKind::configuration) { attach(this); }
    virtual ~ConfigurationNotifier() = default;

    virtual void volumeChanged(const QString& device, double level) = 0;                        // 0
    virtual void accountsChanged() = 0;                                                         // 1
    virtual void historyChanged() = 0;                                                          // 2
    virtual void accountDetailsChanged(const QString& accountId, const StringMap& details) = 0; // 3
    virtual void registrationStateChanged(const QString& accountId, const QString& state, int code,
                                          const QString& detail) = 0;                                   // 4
    // Shares its signature with accountDetailsChanged but has a slot of its own, so a listener
    // that wants both kinds of change handles both.
    virtual void volatileAccountDetailsChanged(const QString& accountId, const StringMap& details) = 0; // 5
    // Carries an account and a peer but no call id, in contrast to CallNotifier::incomingMessage.
    virtual void incomingAccountMessage(const QString& accountId, const QString& peerUri,
                                        const QString& messageId,
                                        const StringMap& body) = 0; // 6
    virtual void accountMessageStatusChanged(const QString& accountId, const QString& conversationId,
                                             const QString& messageId, const QString& peer,
                                             int status) = 0; // 7
    virtual void activeCallsChanged(const QString& accountId, const QString& confId,
                                    const MediaList& calls) = 0; // 8
    // The out slot is a native handle slot the engine owns; the application never fills it.
    virtual void getHardwareAudioFormat(void** out) = 0;                            // 9
    // The list is const and the result void, so an override can read the paths but cannot send any
    // back through it.
    virtual void getAppDataPath(const QString& name, const QStringList& paths) = 0; // 10
    virtual void getDeviceName(const QStringList& names) = 0;                       // 11
    virtual void hardwareDecodingChanged(bool enabled) = 0;                         // 12
    virtual void hardwareEncodingChanged(bool enabled) = 0;                         // 13
    virtual void audioMeter(const QString& id, double level) = 0;                   // 14
    virtual void messageSend(const QString& message) = 0;                           // 15
    virtual void mediaParametersChanged(const QString& accountId) = 0;              // 16
};

} // namespace parlokit
