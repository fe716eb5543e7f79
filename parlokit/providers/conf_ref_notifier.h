#pragma once

#include "parlokit/bindings/configuration_notifier.h"
#include "parlokit/models/app_conf_state.h"
#include "parlokit/models/incoming_sip_message.h"
#include "parlokit/models/register_status.h"

#include "platform/state/broadcast.h"
#include "platform/state/ref.h"
#include "platform/state/state_notifier.h"

namespace parlokit {

// The engine's configuration listener: the account list, per-account state, the device
// volume, registration results and incoming SIP messages.
class ConfRefNotifier : public platform::StateNotifier<AppConfState>, public ConfigurationNotifier {
public:
    // Needs the engine client (LateInitializationError before it exists).
    explicit ConfRefNotifier(platform::Ref& ref);

    // Adds the application's account to the engine; "talvano" enters the list once.
    void addAccount(const StringMap& details);
    platform::Broadcast<RegisterStatus>& registerStatusStream() { return _registerStatusStream; }
    platform::Broadcast<IncomingSipMessage>& incomingMessageStream() { return _incomingMessageStream; }

    void volumeChanged(const QString& device, double level) override;
    void accountsChanged() override;
    void historyChanged() override {}
    void accountDetailsChanged(const QString& accountId, const StringMap& details) override;
    void registrationStateChanged(const QString& accountId, const QString& state, int code,
                                  const QString& detail) override;
    void volatileAccountDetailsChanged(const QString&, const StringMap&) override {}
    void incomingAccountMessage(const QString& accountId, const QString& peerUri, const QString& messageId,
                                const StringMap& body) override;
    void accountMessageStatusChanged(const QString&, const QString&, const QString&, const QString&,
                                     int) override {}
    void activeCallsChanged(const QString&, const QString&, const MediaList&) override {}
    // Not offered: the engine gets the failure status and keeps its own format.
    void getHardwareAudioFormat(void** out) override;
    void getAppDataPath(const QString&, const QStringList&) override {}
    void getDeviceName(const QStringList&) override {}
    void hardwareDecodingChanged(bool) override {}
    void hardwareEncodingChanged(bool) override {}
    void audioMeter(const QString&, double) override {}
    void messageSend(const QString&) override {}
    void mediaParametersChanged(const QString&) override {}

private:
    platform::Ref& _ref;
    platform::Broadcast<RegisterStatus> _registerStatusStream;
    platform::Broadcast<IncomingSipMessage> _incomingMessageStream;
};

} // namespace parlokit
