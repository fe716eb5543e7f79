/*
 * Declares the listener that receives the engine's call events and holds the application's call
 * lists and current conference id. Events that matter here are overridden in the source file, and
 * the rest have empty bodies because the interface is answered in full. State changes go through
 * setState with a complete new value, mostly by way of publish, while new incoming calls are also
 * sent out on a stream.
 */
#pragma once

#include "parlokit/bindings/call_notifier.h"
#include "parlokit/models/app_call_state.h"

#include "platform/state/broadcast.h"
#include "platform/state/ref.h"
#include "platform/state/state_notifier.h"

#include <QStringList>

namespace parlokit {

// The engine's call listener: keeps the application's call sets and routes each event to
// the state of its call or conference. A handler that throws reports a failed callback.
class CallRefNotifier : public platform::StateNotifier<AppCallState>, public CallNotifier {
public:
    // Needs the engine client (LateInitializationError before it exists).
    explicit CallRefNotifier(platform::Ref& ref);

    // Clears only the conference id; the call lists stay. It runs when the last active call ends
    // and when a conference is removed, and may be called with none set.
    void resetConference();
    // [call id, peer URI] of each incoming call.
    platform::Broadcast<QStringList>& incomingCallStream() { return _incomingCallStream; }

    // The only handler that changes the call lists, so their content follows from the order of
    // these events.
    void callStateChanged(const QString& accountId, const QString& callId, const QString& state,
                          int code) override;
    void transferFailed() override {}
    void transferSucceeded() override {}
    void recordPlaybackStopped(const QString&) override {}
    void videoSenderNatResolved(const QString& callId) override;
    void voiceMailNotify(const QString&, int, int, int) override {}
    // Throws FormatError when the encoder status part is not a JSON object.
    void incomingMessage(const QString& accountId, const QString& callId, const QString& from,
                         const StringMap& body) override;
    // Left empty because the stream is fed by incomingCallWithMedia, which keeps it to one entry
    // for each such event.
    void incomingCall(const QString&, const QString&, const QString&) override {}
    void incomingCallWithMedia(const QString& accountId, const QString& callId, const QString& peerUri,
                               const MediaList& media) override;
    void mediaChangeRequested(const QString&, const QString&, const MediaList&) override {}
    void recordPlaybackFilepath(const QString&, const QString&) override {}
    void conferenceCreated(const QString& accountId, const QString& confId) override;
    void conferenceChanged(const QString& accountId, const QString& confId, const QString& state) override;
    void conferenceRemoved(const QString& accountId, const QString& confId) override;
    void updatePlaybackScale(const QString&, int, int) override {}
    void newCall(const QString&, const QString&, const QString&) override {}
    void recordingStateChanged(const QString&, int) override {}
    void recordStateChange(const QString&, int) override {}
    void onRtcpReportReceived(const QString&, const StringIntMap&) override {}
    // Also sets the current conference id when there is none, so a conference can become current
    // without conferenceCreated.
    void onConferenceInfosUpdated(const QString& confId, const MediaList& participants) override;
    void peerHold(const QString&, bool) override {}
    void audioMuted(const QString& callId, bool muted) override;
    void videoMuted(const QString&, bool) override {}
    void connectionUpdate(const QString&, int) override {}
    void remoteRecordingChanged(const QString&, const QString&, bool) override {}
    // The id is that of a call or of a conference, told apart by activeCalls.
    void mediaNegotiationStatus(const QString& id, const QString& status, const MediaList& media) override;

private:
    // Applies a change to a copy and stores it whole, so the current state is never seen half
    // changed. Each use is a separate setState, so one event can notify listeners more than once,
    // for example when a new call enters calls and then activeCalls.
    template <class F> void publish(F&& change) {
        AppCallState next = state();
        change(next);
        setState(std::move(next));
    }

    // Not owned; it must outlive this notifier, as the handlers use it to find other notifiers.
    platform::Ref& _ref;
    platform::Broadcast<QStringList> _incomingCallStream;
};

} // namespace parlokit
