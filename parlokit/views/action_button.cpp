/*
 * Shows one call-control button by handing the current values to the screen's builder. One watch
 * tells whether the id is the conference, and bind then points the second watch at the conference
 * or the call. Each change there reaches showState, which builds the view again only when the
 * values differ, and a press of the view comes back through perform.
 */
#include "parlokit/views/action_button.h"

#include "parlokit/providers/call_providers.h"

#include "platform/async/spawn.h"

#include <QVBoxLayout>

namespace parlokit {

ActionButton::ActionButton(platform::ProviderContainer& container, ActionType type, QString id,
                           ActionButtonBuilder actionButtonBuilder, ActionHandler onAction, QWidget* parent)
    : QWidget(parent), _container(container), _kindWatch(this, container), _watch(this, container),
      _type(type), _id(std::move(id)), _builder(std::move(actionButtonBuilder)),
      _onAction(std::move(onAction)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The conference's id need not be that of a call, so the check that the call exists is made
    // only for other ids.
    const bool conference = _container.read(appCallStateProvider).conferenceId == _id;
    if (!conference) {
        (void)_container.read(callControllerProvider, _id); // a call the engine does not list fails here
    }
    _kindWatch.watch(
        appCallStateProvider, [this](const AppCallState& s) { return s.conferenceId == _id; },
        [this](bool isConference) { bind(isConference); });
}

void ActionButton::bind(bool isConference) {
    // _isConference is empty at first, so the first bind passes whatever the kind is.
    if (_isConference == isConference) {
        return;
    }
    _isConference = isConference;
    // The old kind's watch must go first, or its changes would keep overwriting the values of the
    // new kind.
    _watch.clear();
    if (isConference) {
        _watch.watch(conferenceControllerProvider(_id), [this](const ConferenceState& conference) {
            showState(ConferenceOrCallLocalState::fromConference(_id, conference), false);
        });
    } else {
        _watch.watch(callControllerProvider(_id), [this](const Call& call) {
            showState(ConferenceOrCallLocalState::fromCall(call),
                      _type == ActionType::videoOn && call.callState == CallState::videoReinviting);
        });
    }
}

void ActionButton::showState(ConferenceOrCallLocalState state, bool performing) {
    const bool activated = isActivated(_type, state);
    auto next = std::make_tuple(state, activated, performing);
    // The view is also built again when it has been deleted from outside, even if the values are
    // the same. Without a builder there is never a view, and only _input is refreshed.
    if (_shown == next && _built) {
        return;
    }
    _shown = next;
    _input.performAction = [this] { perform(); };
    _input.isActivated = activated;
    _input.performingAction = performing;
    _input.state = std::move(state);
    delete _built.data();
    if (_builder) {
        _built = _builder(_type, _input);
        if (_built) {
            _built->setParent(this);
            layout()->addWidget(_built);
            _built->show();
        }
    }
}

void ActionButton::perform() const {
    platform::guarded(_container.logger(), toString(_type), [this] {
        performBuiltInAction(_container, _type, _id, _isConference.value_or(false));
    });
    // The handler is told of actions without a built-in effect too, such as transfer or dtmf,
    // which are left to the screen.
    if (_onAction) {
        _onAction(_type);
    }
}

} // namespace parlokit
