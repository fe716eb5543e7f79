#include "talvano/components/wheel_needs_focus.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace talvano {

namespace {

// Scroll bars are sliders too, but scrolling is what the wheel is for.
bool isValueWidget(const QWidget* widget) {
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           (qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget));
}

} // namespace

WheelNeedsFocus::WheelNeedsFocus(QWidget* window) : QObject(window), _window(window) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool WheelNeedsFocus::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Polish && type != QEvent::Show) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !isValueWidget(widget) || !_window->isAncestorOf(widget)) {
        return false;
    }
    if (type != QEvent::Wheel) {
        // A wheel focus would give the widget the focus just before it is asked.
        if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
            widget->setFocusPolicy(Qt::StrongFocus);
        }
        return false;
    }
    if (widget->hasFocus()) {
        return false;
    }
    // The wheel goes on to what holds the widget (the page's scroll area), up to the first
    // one that takes it; the widget itself never sees it.
    const auto* wheel = static_cast<QWheelEvent*>(event);
    QPointF at = wheel->position();
    for (QWidget* w = widget; !w->isWindow() && w->parentWidget();) {
        at = w->mapToParent(at);
        w = w->parentWidget();
        QWheelEvent passed(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                           wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                           wheel->source());
        passed.ignore();
        QCoreApplication::sendEvent(w, &passed);
        if (passed.isAccepted()) {
            break;
        }
    }
    event->accept();
    return true;
}

} // namespace talvano
