/*
 * Lays out the buttons that suit the id's kind and makes them anew when that set changes. The
 * constructor's watch picks the list for a call, or follows the conference to learn whether it is
 * hosted here, and rebuild replaces the buttons and places them. There is no Qt layout for the
 * row, so place must run after each change of the buttons or of the size.
 */
#include "parlokit/views/call_controller_row.h"

#include "parlokit/providers/call_providers.h"

#include <QEvent>

namespace parlokit {

CallControllerRow::CallControllerRow(platform::ProviderContainer& container, QString id,
                                     ActionButtonBuilder actionButtonBuilder, ActionHandler onAction,
                                     QWidget* parent)
    : QWidget(parent), _container(container), _kindWatch(this, container), _watch(this, container),
      _id(std::move(id)), _builder(std::move(actionButtonBuilder)), _onAction(std::move(onAction)) {
    _kindWatch.watch(
        appCallStateProvider, [this](const AppCallState& s) { return s.conferenceId == _id; },
        [this](bool isConference) {
            // Without this, a conference watch left from before could put conference buttons back
            // on a call.
            _watch.clear();
            if (!isConference) {
                rebuild(callControllerActions(false, false));
                return;
            }
            _watch.watch(conferenceControllerProvider(_id), [this](const ConferenceState& conference) {
                rebuild(callControllerActions(true, conference.isServer));
            });
        });
}

QList<ActionType> CallControllerRow::actions() const {
    QList<ActionType> types;
    for (const ActionButton* button : _buttons) {
        types.append(button->type());
    }
    return types;
}

void CallControllerRow::rebuild(const QList<ActionType>& actions) {
    // Conference state changes often without changing the set, and the buttons follow their own
    // state, so they are kept unless the list differs.
    if (_actions == actions) {
        return;
    }
    _actions = actions;
    qDeleteAll(_buttons);
    _buttons.clear();
    for (const ActionType type : actions) {
        auto* button = new ActionButton(_container, type, _id, _builder, _onAction, this);
        button->show();
        _buttons.append(button);
    }
    place();
    updateGeometry();
}

// The size wanted is that of one unwrapped line: three buttons 40 wide give 40 + 10 + 40 + 10 + 40
// = 140.
QSize CallControllerRow::sizeHint() const {
    int w = 0;
    int h = 0;
    for (const ActionButton* button : _buttons) {
        const QSize hint = button->sizeHint();
        w += hint.width() + (w > 0 ? spacing : 0);
        h = std::max(h, hint.height());
    }
    return {w, h};
}

void CallControllerRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void CallControllerRow::place() {
    // Rows of buttons, each centred; a row wraps before a button that no longer fits.
    QList<QList<ActionButton*>> rows(1);
    int rowWidth = 0;
    for (ActionButton* button : _buttons) {
        const int w = button->sizeHint().width();
        // With a width of 100 and buttons 40 wide, two take 90 and the third would need 140, so it
        // starts a new row. The test for an empty row lets a button wider than the whole widget
        // stand alone instead of leaving an empty row before it.
        if (!rows.last().isEmpty() && rowWidth + spacing + w > width()) {
            rows.append(QList<ActionButton*>());
            rowWidth = 0;
        }
        rowWidth += (rows.last().isEmpty() ? 0 : spacing) + w;
        rows.last().append(button);
    }
    int totalHeight = 0;
    for (const auto& row : rows) {
        int h = 0;
        for (const ActionButton* b : row) {
            h = std::max(h, b->sizeHint().height());
        }
        totalHeight += h + (totalHeight > 0 ? spacing : 0);
    }
    // Rows that are too high together start at the top and run over the bottom edge only. Two rows
    // 40 high in a height of 100 take 90, so the first starts at 5 and the second at 55.
    int y = std::max(0, (height() - totalHeight) / 2);
    for (const auto& row : rows) {
        int w = 0;
        int h = 0;
        for (const ActionButton* b : row) {
            w += b->sizeHint().width() + (w > 0 ? spacing : 0);
            h = std::max(h, b->sizeHint().height());
        }
        int x = (width() - w) / 2;
        for (ActionButton* b : row) {
            const QSize hint = b->sizeHint();
            // Lower buttons are centred within the height of their row.
            b->setGeometry(x, y + (h - hint.height()) / 2, hint.width(), hint.height());
            x += hint.width() + spacing;
        }
        y += h + spacing;
    }
}

} // namespace parlokit
