/*
 * Holds the rules of the call-control actions apart from any widget: which buttons a call or
 * conference gets, when one shows as on, and what a press does. ActionButton asks isActivated on
 * each state change and performBuiltInAction on each press, and CallControllerRow takes its
 * buttons from callControllerActions. The switches have no default case, so a compiler can warn
 * when a new action is not handled.
 */
#include "parlokit/views/action_type.h"

#include "parlokit/providers/call_providers.h"

#include "platform/state/provider_container.h"

namespace parlokit {

QString toString(ActionType type) {
    switch (type) {
    case ActionType::microMute:
        return QStringLiteral("ActionType.microMute");
    case ActionType::soundMute:
        return QStringLiteral("ActionType.soundMute");
    case ActionType::videoOn:
        return QStringLiteral("ActionType.videoOn");
    case ActionType::hold:
        return QStringLiteral("ActionType.hold");
    case ActionType::rec:
        return QStringLiteral("ActionType.rec");
    case ActionType::transfer:
        return QStringLiteral("ActionType.transfer");
    case ActionType::dtmf:
        return QStringLiteral("ActionType.dtmf");
    case ActionType::desktop:
        return QStringLiteral("ActionType.desktop");
    case ActionType::layout:
        return QStringLiteral("ActionType.layout");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

// The state fields differ in sense, so two are negated: soundMute is on while audio is not
// playing, and videoOn is on while video is not muted. Actions that only open or start something
// have no lasting state and are never on.
bool isActivated(ActionType type, const ConferenceOrCallLocalState& state) {
    switch (type) {
    case ActionType::microMute:
        return state.audioMuted;
    case ActionType::soundMute:
        return !state.audioPlaying;
    case ActionType::videoOn:
        return !state.videoMuted;
    case ActionType::hold:
        return state.hold;
    case ActionType::rec:
        return state.isRecording;
    case ActionType::desktop:
        return state.desktopSharing;
    case ActionType::transfer:
    case ActionType::dtmf:
    case ActionType::layout:
        return false;
    }
    return false;
}

void performBuiltInAction(platform::ProviderContainer& container, ActionType type, const QString& id,
                          bool isConference) {
    if (isConference) {
        auto& conference = container.notifier(conferenceControllerProvider, id);
        switch (type) {
        case ActionType::microMute:
            conference.changeAudioTransmittingState();
            break;
        case ActionType::videoOn:
            conference.changeVideoTransmittingState();
            break;
        case ActionType::hold:
            conference.changeHold();
            break;
        case ActionType::rec:
            conference.changeRecording();
            break;
        // Sound muting has a step for a single call only; for a conference the press does nothing
        // here.
        case ActionType::soundMute:
        case ActionType::transfer:
        case ActionType::dtmf:
        case ActionType::desktop:
        case ActionType::layout:
            break;
        }
        return;
    }
    auto& call = container.notifier(callControllerProvider, id);
    switch (type) {
    case ActionType::microMute:
        call.changeAudioTransmittingState();
        break;
    case ActionType::soundMute:
        call.changeAudioReceivingState();
        break;
    case ActionType::videoOn:
        call.changeVideoTransmittingState();
        break;
    case ActionType::hold:
        call.changeHold();
        break;
    case ActionType::rec:
        call.toggleRecording();
        break;
    case ActionType::transfer:
    case ActionType::dtmf:
    // Sharing the desktop needs a width and height, which a plain press does not carry, so it is
    // not started from here.
    case ActionType::desktop:
    case ActionType::layout:
        break;
    }
}

// isServer counts only for a conference. A call gets eight buttons, a joined conference seven, and
// a hosted one eight again with layout in place of transfer.
QList<ActionType> callControllerActions(bool isConference, bool isServer) {
    QList<ActionType> actions{ActionType::microMute, ActionType::soundMute, ActionType::videoOn,
                              ActionType::desktop,   ActionType::hold,      ActionType::rec,
                              ActionType::transfer,  ActionType::dtmf};
    if (isConference) {
        actions.removeAll(ActionType::transfer);
        if (isServer) {
            // Index 4 lies just after desktop and before hold. Transfer stood behind that place,
            // so removing it did not shift the index; a change to the front of the list would.
            actions.insert(4, ActionType::layout);
        }
    }
    return actions;
}

} // namespace parlokit
