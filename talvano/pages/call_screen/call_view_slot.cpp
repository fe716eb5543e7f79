/*
 * Supplies the call view without video and the provider from which the call screen takes its view
 * factory. The view is put together from the roles it is given: header and middle area are made
 * once, while the control row is rebuilt when the facts that shape it change. A press first runs
 * ownStep and then the screen's handler, in that order. localStateOf brings calls and conferences
 * to one summary, from which the buttons take their state.
 */
#include "talvano/pages/call_screen/call_view_slot.h"

#include "parlokit/providers/call_providers.h"
#include "talvano/pages/call_buttons/call_view_kit.h"

#include "platform/state/view_watch.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace talvano {

namespace {

using parlokit::CallState;

// The view's own step of an action, before the screen's handler.
void ownStep(platform::ProviderContainer& container, const QString& id, bool isConference,
             ActionType action) {
    // The call's record may be gone by the time its button is pressed, and then there is nothing
    // to act on. Conferences pass without this check.
    if (!isConference && !callRecord(container, id)) {
        return;
    }
    parlokit::performBuiltInAction(container, action, id, isConference);
}

// A dark area that fills its place.
class DarkArea : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 90));
    }
};

// The id and the choice between call and conference are fixed for the life of the view; showing
// another id takes a new view.
class PlainCallView : public QWidget {
public:
    PlainCallView(platform::ProviderContainer& container, CallViewRoles roles, QWidget* parent)
        : QWidget(parent), _container(container), _roles(std::move(roles)) {
        setObjectName(QStringLiteral("plainCallView"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("callViewHeader"));
        // A child widget does not paint its palette's window colour by itself, so without this the
        // header colour would not show.
        bar->setAutoFillBackground(true);
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, _roles.headerColor);
        bar->setPalette(p);
        auto* barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(0, 4, 0, 4);
        if (_roles.header) {
            barRow->addWidget(_roles.header(bar));
        }
        column->addWidget(bar);
        // A conference has no single far end to describe, and a caller may leave the column role
        // empty; both get the dark area. The stretch of 1 gives the middle the spare height
        // between header and controls.
        if (_roles.isConference || !_roles.informationColumn) {
            column->addWidget(new DarkArea(this), 1);
        } else {
            column->addWidget(_roles.informationColumn(this, _roles.id), 1);
        }
        _controls = new QWidget(this);
        _controls->setObjectName(QStringLiteral("callControls"));
        _controlRow = new QHBoxLayout(_controls);
        _controlRow->setContentsMargins(10, 8, 10, 12);
        column->addWidget(_controls);
        // A conference shows its controls on each notification, a recorded call only while
        // isTalking holds. An id without a record gets no watch, and its row stays hidden.
        if (_roles.isConference) {
            _watch.watch(parlokit::conferenceControllerProvider(_roles.id),
                         [this](const parlokit::ConferenceState&) { rebuildControls(true); });
        } else if (callRecord(container, _roles.id)) {
            _watch.watch(parlokit::callControllerProvider(_roles.id), [this](const parlokit::Call& call) {
                rebuildControls(parlokit::isTalking(call.callState));
            });
        } else {
            rebuildControls(false);
        }
    }

private:
    void rebuildControls(bool shown) {
        const auto state = localStateOf(_container, _roles.id, _roles.isConference);
        const auto call = _roles.isConference ? std::nullopt : callRecord(_container, _roles.id);
        const bool reinviting = call && call->callState == CallState::videoReinviting;
        // The same buttons in the same order as the video call view.
        const bool hosted = _roles.isConference &&
                            _container.read(parlokit::conferenceControllerProvider, _roles.id).isServer;
        // Notifications that alter none of these values leave the buttons standing. The count test
        // lets the first run through, when the fresh members may already equal the new values.
        if (_shown == shown && state == _state && reinviting == _reinviting && hosted == _hosted &&
            _controlRow->count() > 0) {
            return;
        }
        _hosted = hosted;
        _shown = shown;
        _state = state;
        _reinviting = reinviting;
        // takeAt returns null once the row is empty, which ends the loop. The stretches have no
        // widget, and deleting null does nothing.
        while (QLayoutItem* item = _controlRow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        _controls->setVisible(shown);
        if (!shown || !_roles.builder) {
            return;
        }
        _controlRow->addStretch();
        const QList<ActionType> actions = parlokit::callControllerActions(_roles.isConference, hosted);
        for (const ActionType action : actions) {
            // While a re-invite runs, the video button alone is marked as under way.
            const bool performing = action == ActionType::videoOn && reinviting;
            auto perform = [this, action] {
                const CallViewRoles roles = _roles; // the press may rebuild this view
                // Taken as a local, like the roles, so that neither has to be reached through this
                // view after ownStep, which may change the call state and trigger a rebuild.
                auto& container = _container;
                ownStep(container, roles.id, roles.isConference, action);
                if (roles.onAction) {
                    roles.onAction(action);
                }
            };
            QWidget* button = _roles.builder(_controls, action, parlokit::isActivated(action, state), perform,
                                             performing, state);
            // Keeps the row even, whatever size the builder's widget asks for.
            button->setFixedSize(44, 44);
            _controlRow->addWidget(button);
        }
        _controlRow->addStretch();
    }

    platform::ProviderContainer& _container;
    CallViewRoles _roles;
    QWidget* _controls;
    QHBoxLayout* _controlRow;
    // This and the three flags below record what the row was last built from; rebuildControls
    // compares against them.
    parlokit::ConferenceOrCallLocalState _state;
    bool _shown = false;
    bool _reinviting = false;
    bool _hosted = false;
    // Declared last, so it is destroyed first, before the members its callbacks touch. Its
    // initializer also needs _container to be set.
    platform::ViewWatch _watch{this, _container};
};

} // namespace

const platform::Provider<CallViewFactory> callViewFactoryProvider{
    "callViewFactoryProvider", [](platform::Ref&) -> CallViewFactory { return plainCallView; }};

QWidget* plainCallView(platform::ProviderContainer& container, const CallViewRoles& roles, QWidget* parent) {
    return new PlainCallView(container, roles, parent);
}

parlokit::ConferenceOrCallLocalState localStateOf(platform::ProviderContainer& container, const QString& id,
                                                  bool isConference) {
    // The conference controller is read without looking for a call record, so the flag must match
    // the kind of the id.
    if (isConference) {
        return parlokit::ConferenceOrCallLocalState::fromConference(
            id, container.read(parlokit::conferenceControllerProvider, id));
    }
    if (const auto call = callRecord(container, id)) {
        return parlokit::ConferenceOrCallLocalState::fromCall(*call);
    }
    // An id without a record still gets a complete summary: default flags and grid as the one
    // layout, so the layout list is not empty.
    parlokit::ConferenceOrCallLocalState state;
    state.id = id;
    state.availableLayouts = {parlokit::ConferenceLayout::grid};
    return state;
}

} // namespace talvano
