/*
 * A vertical slider for whole numbers, with the maximum at the top and tick marks on one side.
 * Mouse positions are turned into values and key presses into steps; both go through one method
 * that snaps, stores, repaints and emits a signal. Values set by code are snapped as well but emit
 * nothing. Painting maps values back to heights with the same margin and span as the mouse code,
 * so the handle lands where the user points.
 */
#include "talvano/components/tick_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace talvano {

namespace {
constexpr qreal sliderEndMargin = 8; // room for the handle at both ends
// Must stay within the end margin, or the handle would be cut off at the minimum and maximum.
constexpr qreal sliderHandleRadius = 6;
constexpr qreal sliderTrackWidth = 4;
} // namespace

TickSlider::TickSlider(Scale scale, QColor activeColor, bool mirrored, QWidget* parent)
    : QWidget(parent), _scale(scale), _active(activeColor), _mirrored(mirrored), _value(scale.maximum) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(18, 60);
}

// Rounds to the nearest step counted from the minimum, then caps at the maximum, which stays
// reachable even off the grid. For 0 to 10 in steps of 4, 9 becomes 8, while 10 rounds to 12 and
// is capped to 10. The minimum must not exceed the maximum, as std::clamp requires.
int TickSlider::snap(int value) const {
    const int clamped = std::clamp(value, _scale.minimum, _scale.maximum);
    const int step = std::max(1, _scale.step);
    const int steps = int(std::lround(double(clamped - _scale.minimum) / step));
    return std::min(_scale.maximum, _scale.minimum + steps * step);
}

// Does not emit moved, so a receiver of that signal can set the value without causing another one.
void TickSlider::setValue(int value) {
    const int next = snap(value);
    if (next != _value) {
        _value = next;
        update();
    }
}

void TickSlider::setActiveColor(QColor color) {
    _active = color;
    update();
}

// Larger values give smaller y. With height 116 and a scale of 0 to 10, 10 is at 8, 5 at 58 and 0
// at 108. The lower bounds of 1 avoid dividing by zero in a very low widget or an empty range.
qreal TickSlider::yOf(int value) const {
    const qreal span = std::max<qreal>(1, height() - 2 * sliderEndMargin);
    const qreal range = std::max(1, _scale.maximum - _scale.minimum);
    return sliderEndMargin + span * (1.0 - (value - _scale.minimum) / range);
}

// The inverse of yOf, with positions beyond the ends clamped. For the same height and scale in
// steps of 1, y = 30 gives 7.8 and so 8.
int TickSlider::valueAt(qreal y) const {
    const qreal span = std::max<qreal>(1, height() - 2 * sliderEndMargin);
    const qreal fraction = std::clamp(1.0 - (y - sliderEndMargin) / span, 0.0, 1.0);
    return snap(int(std::lround(_scale.minimum + fraction * (_scale.maximum - _scale.minimum))));
}

QList<int> TickSlider::majorTicks() const {
    QList<int> ticks;
    // The test for a positive distance is part of the loop condition, because a distance of zero
    // would never end.
    for (int v = _scale.minimum; _scale.majorTick > 0 && v <= _scale.maximum; v += _scale.majorTick) {
        ticks << v;
    }
    return ticks;
}

QList<int> TickSlider::minorTicks() const {
    QList<int> ticks;
    if (_scale.majorTick <= 0 || _scale.minorTicksBetween <= 0) {
        return ticks;
    }
    const double gap = double(_scale.majorTick) / (_scale.minorTicksBetween + 1);
    for (int major = _scale.minimum; major < _scale.maximum; major += _scale.majorTick) {
        for (int i = 1; i <= _scale.minorTicksBetween; ++i) {
            // Rounded from the major tick each time, so errors do not add up: a distance of 10
            // with 3 ticks between gives 3, 5 and 8.
            const int v = major + int(std::lround(gap * i));
            // The last interval may be cut short by the maximum; ticks at or beyond it are
            // dropped.
            if (v < _scale.maximum) {
                ticks << v;
            }
        }
    }
    return ticks;
}

// The path for user input. The signal goes out only on a real change and after the value is
// stored, so a drag within one step stays silent.
void TickSlider::moveTo(int value) {
    const int next = snap(value);
    if (next == _value) {
        return;
    }
    _value = next;
    update();
    emit moved(_value);
}

void TickSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        moveTo(valueAt(event->position().y()));
    }
}

void TickSlider::mouseMoveEvent(QMouseEvent* event) {
    // Move events carry no single button, so the set of held buttons is tested.
    if (event->buttons() & Qt::LeftButton) {
        moveTo(valueAt(event->position().y()));
    }
}

void TickSlider::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Right) {
        // Stepping past an end is harmless, as moveTo clamps the result.
        moveTo(_value + _scale.step);
    } else if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Left) {
        moveTo(_value - _scale.step);
    } else {
        // Unused keys go to the base class so that they can still reach the parent.
        QWidget::keyPressEvent(event);
    }
}

void TickSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal x = width() / 2.0;
    QColor inactive = _active;
    inactive.setAlphaF(0.25);
    const qreal top = yOf(_scale.maximum);
    const qreal bottom = yOf(_scale.minimum);
    const qreal at = yOf(_value);
    painter.setPen(Qt::NoPen);
    painter.setBrush(inactive);
    // The faint part runs from the top to the handle, the full colour from there down to the
    // minimum.
    painter.drawRoundedRect(QRectF(x - sliderTrackWidth / 2, top, sliderTrackWidth, at - top), 2, 2);
    painter.setBrush(_active);
    painter.drawRoundedRect(QRectF(x - sliderTrackWidth / 2, at, sliderTrackWidth, bottom - at), 2, 2);
    // Ticks on the outer side of the track: left normally, right when mirrored.
    const qreal side = _mirrored ? 1.0 : -1.0;
    // The side's sign points the line away from the track, starting 2 beyond its edge. At the
    // minimum width of 18 a major tick on the left runs from x = 5 to 0, so it just fits.
    const auto tick = [&](int v, qreal length) {
        const qreal y = yOf(v);
        const qreal from = x + side * (sliderTrackWidth / 2 + 2);
        painter.setPen(QPen(v <= _value ? _active : inactive, 1));
        painter.drawLine(QPointF(from, y), QPointF(from + side * length, y));
    };
    for (const int v : majorTicks()) {
        tick(v, 5);
    }
    for (const int v : minorTicks()) {
        tick(v, 2.5);
    }
    // Drawn last, so the handle covers the joint of the two track parts.
    painter.setPen(Qt::NoPen);
    painter.setBrush(_active);
    painter.drawEllipse(QPointF(x, at), sliderHandleRadius, sliderHandleRadius);
}

} // namespace talvano
