/*
 * Lays a small text label over a child widget, and builds a clickable message counter from it. The
 * label stands outside the layout, which only holds the child and reserves margins, so place() has
 * to run again whenever the text or the widget's size changes. MessagesDisplay wraps its icon in a
 * NotificationBadge and sends new counts through setCount, which also collapses the element at 0.
 */
#include "talvano/components/notification_badge.h"

#include "talvano/icons/svg_gen_image.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>

namespace talvano {

namespace {

constexpr SvgGenImage messageIcon{"assets/korvel/x16x16/message.svg"};
const QColor alertRed(0xF8, 0x61, 0x67);

} // namespace

NotificationBadge::NotificationBadge(bool showBadge, const QString& text, QWidget* child, Position position,
                                     QColor color, std::optional<QMargins> padding, QWidget* parent)
    : QWidget(parent), _child(child), _badge(new QLabel(this)), _position(position), _shown(showBadge) {
    auto* layout = new QHBoxLayout(this);
    // Room for a badge that sticks out beyond the child's end or top.
    layout->setContentsMargins(0, std::max(0, -position.top), std::max(0, -position.end), 0);
    if (_child) {
        layout->addWidget(_child);
    }
    _badge->setTextFormat(Qt::PlainText);
    _badge->setAlignment(Qt::AlignCenter);
    const QMargins inner = padding.value_or(QMargins(3, 3, 3, 3));
    // QMargins takes left, top, right, bottom, but a style sheet wants top, right, bottom, left,
    // hence the order of the arguments.
    _badge->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: white; border-radius: 5px;"
                       " font-size: 8pt; font-weight: bold; padding: %2px %3px %4px %5px; }")
            .arg(color.name())
            .arg(inner.top())
            .arg(inner.right())
            .arg(inner.bottom())
            .arg(inner.left()));
    _badge->setText(text);
    _badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    _badge->setVisible(_shown);
    place();
}

void NotificationBadge::setShowBadge(bool show) {
    const bool appears = show && !_shown;
    _shown = show;
    _badge->setVisible(show);
    place();
    if (appears) {
        // place() has run by now, so pos() is the resting place where the slide must end.
        slideBadgeIn(_badge, _badge->pos());
    }
}

void slideBadgeIn(QWidget* badge, QPoint place) {
    // The animation belongs to the badge and deletes itself when done. A badge 14 high that rests
    // at y 0 starts at y -14.
    auto* slide = new QPropertyAnimation(badge, "pos", badge);
    slide->setDuration(250);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(place - QPoint(0, badge->height()));
    slide->setEndValue(place);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void NotificationBadge::setText(const QString& text) {
    _badge->setText(text);
    place();
}

QString NotificationBadge::text() const {
    return _badge->text();
}

void NotificationBadge::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void NotificationBadge::place() {
    _badge->adjustSize();
    // At least as wide as high, so a short text such as a single digit gives a square.
    const QSize size = _badge->sizeHint().expandedTo(QSize(_badge->sizeHint().height(), 0));
    _badge->resize(size);
    // The right edge of the badge. An end of -10 gives the full width, since the layout has left
    // 10 pixels there beyond the child; an end of 4 gives width - 4.
    const int right = width() - std::max(0, -_position.end) + (-_position.end);
    _badge->move(std::max(0, right - size.width()), std::max(0, _position.top));
    // The child joined this widget after the label was made and would otherwise cover it.
    _badge->raise();
}

MessagesDisplay::MessagesDisplay(int count, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    auto* button = new QLabel;
    button->setPixmap(messageIcon.pixmap(alertRed, BoxFit::contain, 16, 16, false, devicePixelRatioF()));
    button->setFixedSize(20, 20);
    button->setAlignment(Qt::AlignCenter);
    _button = button;
    _badge = new NotificationBadge(true, QString(), button, {0, -10}, alertRed, QMargins(3, 3, 3, 3), this);
    layout->addWidget(_badge);
    if (!_onTap) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    } else {
        setCursor(Qt::PointingHandCursor);
    }
    setCount(count);
}

void MessagesDisplay::setCount(int count) {
    _count = count;
    _badge->setText(QString::number(count));
    // _badge holds the icon as well as the count, so both go at 0.
    _badge->setVisible(count != 0);
    setFixedHeight(count == 0 ? 0 : 20);
    setVisible(count != 0);
    updateGeometry();
}

void MessagesDisplay::setBlink(double value) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(_button->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(_button);
        _button->setGraphicsEffect(effect);
    }
    // Only the icon fades, since the effect sits on it and not on the count label. A value of 0.25
    // gives opacity 0.75.
    effect->setOpacity(1.0 - value);
}

QSize MessagesDisplay::sizeHint() const {
    return _count == 0 ? QSize(0, 0) : QWidget::sizeHint();
}

void MessagesDisplay::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the element does not count as a tap.
    if (_onTap && _count != 0 && rect().contains(event->position().toPoint())) {
        _onTap();
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace talvano
