/*
 * Declares the widget that holds a set of call-control buttons and arranges them itself, wrapping
 * them to the width it is given.
 */
#pragma once

#include "parlokit/views/action_button.h"

#include "platform/state/provider_container.h"
#include "platform/state/view_watch.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace parlokit {

// The call-control buttons of a call or conference, in a centred wrap 10 pixels apart.
class CallControllerRow : public QWidget {
    Q_OBJECT
public:
    // Used between neighbours in a row and between rows alike.
    static constexpr int spacing = 10;

    CallControllerRow(platform::ProviderContainer& container, QString id,
                      ActionButtonBuilder actionButtonBuilder, ActionHandler onAction,
                      QWidget* parent = nullptr);

    // The buttons in their order.
    QList<ActionButton*> buttons() const { return _buttons; }
    QList<ActionType> actions() const;

    QSize sizeHint() const override;
    // Zero lets a parent layout make the widget narrower than one line of buttons, which is what
    // brings on the wrapping.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild(const QList<ActionType>& actions);
    void place();

    platform::ProviderContainer& _container;
    platform::ViewWatch _kindWatch;
    platform::ViewWatch _watch;
    QString _id;
    ActionButtonBuilder _builder;
    ActionHandler _onAction;
    // Empty until the first rebuild, so that one always goes through.
    std::optional<QList<ActionType>> _actions;
    QList<ActionButton*> _buttons;
};

} // namespace parlokit
