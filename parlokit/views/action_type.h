#pragma once

#include "parlokit/models/conference_or_call_local_state.h"

#include <QList>
#include <QString>

namespace platform {
class ProviderContainer;
}

namespace parlokit {

// The call-control actions; the order is the one the button logic and builders rely on.
enum class ActionType { microMute, soundMute, videoOn, hold, rec, transfer, dtmf, desktop, layout };

// "ActionType.microMute", ...
QString toString(ActionType type);

// Whether the button of the action shows as on for that state.
bool isActivated(ActionType type, const ConferenceOrCallLocalState& state);

// The action's own step on the call or conference controller (mute, sound, video, hold,
// record); the other actions have none here.
void performBuiltInAction(platform::ProviderContainer& container, ActionType type, const QString& id,
                          bool isConference);

// The buttons of a call, or of a conference (hosted here or joined), in their order.
QList<ActionType> callControllerActions(bool isConference, bool isServer);

} // namespace parlokit
