#pragma once

#include "parlokit/models/conference_or_call_local_state.h"
#include "parlokit/views/action_type.h"

#include "platform/state/provider_container.h"
#include "platform/state/view_watch.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace parlokit {

// What the call screen's builder gets for one call-control button.
struct ActionButtonInput {
    // Runs the action's own effect (not waited for), then tells the screen's handler.
    std::function<void()> performAction;
    bool isActivated = false;
    // A video re-INVITE of the call is under way (videoOn of a call only).
    bool performingAction = false;
    ConferenceOrCallLocalState state;
};

// Makes the view of one button; the button view becomes the ActionButton's child.
using ActionButtonBuilder = std::function<QWidget*(ActionType type, const ActionButtonInput& input)>;
// Told of every button press, after the action's own effect was started.
using ActionHandler = std::function<void(ActionType type)>;

// One call-control button of a call or conference: the builder's view with the values of
// the call's or conference's state; built again when they change.
class ActionButton : public QWidget {
    Q_OBJECT
public:
    // Fails with CallNotFoundException for an id that is neither the conference nor a call.
    ActionButton(platform::ProviderContainer& container, ActionType type, QString id,
                 ActionButtonBuilder actionButtonBuilder, ActionHandler onAction, QWidget* parent = nullptr);

    ActionType type() const { return _type; }
    // The values last handed to the builder.
    const ActionButtonInput& input() const { return _input; }
    QWidget* built() const { return _built; }
    // The same as the built view's press.
    void perform() const;

private:
    void bind(bool isConference);
    void showState(ConferenceOrCallLocalState state, bool performing);

    platform::ProviderContainer& _container;
    platform::ViewWatch _kindWatch;
    platform::ViewWatch _watch;
    ActionType _type;
    QString _id;
    ActionButtonBuilder _builder;
    ActionHandler _onAction;
    std::optional<bool> _isConference;
    ActionButtonInput _input;
    std::optional<std::tuple<ConferenceOrCallLocalState, bool, bool>> _shown;
    QPointer<QWidget> _built;
};

} // namespace parlokit
