#pragma once

#include "parlokit/bindings/native_types.h"
#include "parlokit/models/conference_state.h"

#include "platform/state/ref.h"
#include "platform/state/state_notifier.h"

#include <QString>

namespace parlokit {

// The state of one conference: local controls, layout, participants. UI thread only;
// results of the engine operations are not checked.
class ConferenceStateNotifier : public platform::StateNotifier<ConferenceState> {
public:
    ConferenceStateNotifier(platform::Ref& ref, QString confId);

    const QString& confId() const { return _confId; }

    void switchLayout(ConferenceLayout layout);
    void switchDesktopSharing(int width, int height);
    void changeRecording();
    void changeHold();
    void changeVideoTransmittingState();
    void changeAudioTransmittingState();
    void setIsVideoLocalMuted(bool muted);
    void markRemoved();
    // Checked: a map that fails reading fails the whole update and changes nothing.
    void updateParticipants(const MediaList& maps);

private:
    template <class F> void publish(F&& change) {
        ConferenceState next = state();
        change(next);
        setState(std::move(next));
    }

    platform::Ref& _ref;
    QString _confId;
};

} // namespace parlokit
