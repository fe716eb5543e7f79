/*
 * Draws a star whose colour and size both come from one progress value, _t. A tap starts the
 * animation, each tick stores _t and repaints, and the end of the run calls onChanged. _args.value
 * does not change here, so after a forward run the star shows the other colour while value() still
 * gives the one it was built with.
 */
#include "talvano/pages/contacts/star_button.h"

#include "talvano/components/animations.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace talvano {

// Ten points 36 degrees apart, starting at the top, alternate between the outer radius and 0.45 of
// it. In a 30 x 30 box the radii are 15 and 6.75, and the points move down by 0.08 * 15 = 1.2,
// because the lower tips reach less far from the centre than the top one.
QPainterPath starPath(const QRectF& box) {
    QPainterPath path;
    const QPointF centre = box.center();
    const qreal outer = std::min(box.width(), box.height()) / 2.0;
    const qreal inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const qreal r = i % 2 == 0 ? outer : inner;
        const QPointF p(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle) + outer * 0.08);
        if (i == 0) {
            path.moveTo(p);
        } else {
            path.lineTo(p);
        }
    }
    path.closeSubpath();
    return path;
}

// _size is read from the member _args, not from the moved-from parameter, so _args has to stay
// declared before it.
StarButton::StarButton(Args args, QWidget* parent)
    : QWidget(parent), _args(std::move(args)), _size(std::clamp(_args.size, 20, 100)),
      _animation(new QVariantAnimation(this)) {
    setFixedSize(_size, _size);
    setCursor(Qt::PointingHandCursor);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setDuration(instantAnimations() ? 0 : 400);
    _animation->setEasingCurve(QEasingCurve::InOutCubic); // slow in the middle
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _t = value.toReal();
        update();
    });
    connect(_animation, &QVariantAnimation::finished, this, [this] {
        _ranForward = _animation->direction() == QAbstractAnimation::Forward;
        if (_args.onChanged) {
            _args.onChanged(!_args.value);
        }
    });
}

QColor StarButton::currentColor() const {
    const qreal t = _t;
    const QColor from = _args.value ? _args.color : _args.dimmedColor;
    const QColor to = _args.value ? _args.dimmedColor : _args.color;
    return QColor::fromRgbF(
        from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
        from.blueF() + (to.blueF() - from.blueF()) * t, from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

// The pulse rises to 1 at half way and falls back: a star of 30 rests at 21, measures 25.5 at t =
// 0.25 and 30 at t = 0.5.
qreal StarButton::currentSize() const {
    const qreal t = _t;
    const qreal pulse = t <= 0.5 ? t * 2 : (1 - t) * 2;
    return _size * (0.7 + 0.3 * pulse);
}

void StarButton::tap() {
    // Taps during a run are dropped, so one run gives one report.
    if (_animation->state() == QAbstractAnimation::Running) {
        return;
    }
    // A finished run leaves _t at one end, so the next goes the other way and starts from the
    // colour now shown.
    _animation->setDirection(_ranForward ? QAbstractAnimation::Backward : QAbstractAnimation::Forward);
    _animation->start();
}

void StarButton::setIgnoresPointer(bool ignores) {
    setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
    setCursor(ignores ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void StarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = currentSize();
    const QRectF box((width() - s) / 2, (height() - s) / 2, s, s);
    painter.fillPath(starPath(box), currentColor());
}

void StarButton::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the square does nothing, so a press can be cancelled by dragging off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tap();
    }
}

} // namespace talvano
