#pragma once

#include "parlokit/bindings/native_types.h"
#include "parlokit/models/call.h"
#include "parlokit/models/call_operations.h"

#include "platform/async/timer.h"
#include "platform/state/broadcast.h"
#include "platform/state/ref.h"
#include "platform/state/state_notifier.h"

#include <chrono>
#include <optional>

namespace parlokit {

// The state of one call: its record, the talk clock, the actions waiting for the call to
// talk or to renegotiate its media, and the application's own video re-INVITE. UI thread only.
class SingleCallNotifier : public platform::StateNotifier<Call> {
public:
    // A re-INVITE whose negotiation never comes back is given up after this long.
    static constexpr std::chrono::milliseconds videoReinviteTimeout{15000};
    // The negotiated list is checked this long after it arrived.
    static constexpr std::chrono::milliseconds videoReinviteCheckDelay{1000};

    // CallNotFoundException when no engine account lists the call.
    SingleCallNotifier(platform::Ref& ref, QString callId);
    ~SingleCallNotifier() override;

    const QString& callId() const { return _callId; }

    // A state-change event of the call.
    void refreshCallDetails(int code, const QString& stateText);
    void onCallTalkEstablished();
    void setupVideoTransmitting(bool on);

    // Call-control buttons.
    void changeVideoTransmittingState();
    void changeAudioTransmittingState();
    void changeAudioReceivingState();
    void changeHold();
    void toggleRecording();
    void switchDesktopSharing(int width, int height);
    void setMediaNegotiationOperation();

    // Engine events routed to the call.
    void mediaNegotiationStatus(const MediaList& media);
    void audioMuted(bool muted);
    void changeVideoReceivingState(bool receiving);
    void onNatResolved();
    // A conference hosted here reports whether the call's participant sends video.
    void setIsVideoSending(bool sending);

    // Set by the place-call operation and the answer-with-video button before the call talks.
    void setEstablishedOperation(std::optional<CallEstablishedOperation> operation) {
        _establishedOperation = operation;
    }
    std::optional<CallEstablishedOperation> establishedOperation() const { return _establishedOperation; }
    std::optional<MediaNegotiationOperation> mediaNegotiationOperation() const {
        return _mediaNegotiationOperation;
    }
    bool videoReinvitePending() const { return _pendingVideoReinvite.has_value(); }
    bool talkTimerRunning() const { return _talkTimer && _talkTimer->isActive(); }

    // Failures for the call screen.
    platform::Broadcast<CallError>& errorStream() { return _errorStream; }

private:
    struct PendingVideoReinvite {
        // No member initialisers: the record is made while the holder is still incomplete.
        explicit PendingVideoReinvite(bool turnOn) : on(turnOn), answered(false) {}
        bool on;
        platform::Timer deadline;
        platform::Timer check;
        bool answered;
    };

    template <class F> void publish(F&& change) {
        Call next = state();
        change(next);
        setState(std::move(next));
    }
    void trace(const QString& text) const;
    void checkVideoReinvite(MediaList media);
    void giveUpVideoReinvite();

    platform::Ref& _ref;
    QString _callId;
    platform::Broadcast<CallError> _errorStream;
    std::optional<platform::Timer> _talkTimer;
    std::optional<PendingVideoReinvite> _pendingVideoReinvite;
    std::optional<CallEstablishedOperation> _establishedOperation;
    std::optional<MediaNegotiationOperation> _mediaNegotiationOperation;
};

} // namespace parlokit
