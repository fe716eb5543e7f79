#include "parlokit/views/action_type.h"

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
    return {};
}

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

QList<ActionType> callControllerActions(bool isConference, bool isServer) {
    QList<ActionType> actions{ActionType::microMute, ActionType::soundMute, ActionType::videoOn,
                              ActionType::desktop,   ActionType::hold,      ActionType::rec,
                              ActionType::transfer,  ActionType::dtmf};
    if (isConference) {
        actions.removeAll(ActionType::transfer);
        if (isServer) {
            actions.insert(4, ActionType::layout);
        }
    }
    return actions;
}

} // namespace parlokit
