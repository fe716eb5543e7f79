#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "parlokit/models/conference_or_call_local_state.h"
#include "platform/state/state.h"
#include "talvano/icons/svg_gen_image.h"
#include "talvano/pages/call_buttons/action_type.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

namespace talvano {

// What the call screen hands the call view, by role.
struct CallViewRoles {
    QString id;
    bool isConference = false;
    // Makes the button of one action.
    std::function<QWidget*(QWidget* parent, ActionType action, bool isActivated,
                           std::function<void()> performAction, bool performingAction,
                           const parlokit::ConferenceOrCallLocalState& state)>
        builder;
    // Runs after the view's own step of every control-button press.
    std::function<void(ActionType action)> onAction;
    // Who the single call is with, shown while the view has no video for it.
    std::function<QWidget*(QWidget* parent, const QString& callId)> informationColumn;
    SvgGenImage cameraOn{"assets/korvel/x24x24/video_on.svg"};
    SvgGenImage cameraOff{"assets/korvel/x24x24/video_off.svg"};
    std::function<QWidget*(QWidget* parent)> header;
    QColor headerColor;
    QString meLabel;       // the own video tile
    QString myCameraLabel; // the own-camera preview
};

// Makes the call view of the details pane for a call or a conference.
using CallViewFactory = std::function<QWidget*(platform::ProviderContainer& container,
                                               const CallViewRoles& roles, QWidget* parent)>;

// The call view the call screen builds; the video call view replaces the default.
extern const platform::Provider<CallViewFactory> callViewFactoryProvider;

// The call view without video: the header bar, the information column of a single call
// (a plain dark area for a conference) and the control row, whose presses run the view's
// own step (mute, sound, video, hold, record) and then the screen's handler.
QWidget* plainCallView(platform::ProviderContainer& container, const CallViewRoles& roles, QWidget* parent);

// The control buttons' summary of a call or a conference.
parlokit::ConferenceOrCallLocalState localStateOf(platform::ProviderContainer& container, const QString& id,
                                                  bool isConference);

} // namespace talvano
