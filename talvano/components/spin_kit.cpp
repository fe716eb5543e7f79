/*
 * Paints one of five looping progress pictures, chosen at construction. The base class supplies
 * the running phase, and each repaint computes the whole frame from that number alone, so no
 * drawing state is carried from frame to frame. Parts that follow one another use the same phase
 * with an offset, wrapped back into the range from 0 to 1.
 */
#include "talvano/components/spin_kit.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace talvano {

SpinKit::SpinKit(Kind kind, QColor color, int size, int periodMs, QWidget* parent, qreal strokeWidth)
    : LoopingSpinner(QSize(size, size), periodMs, 0.3, parent), _kind(kind), _color(color), _size(size),
      _stroke(strokeWidth) {}

// Returns the phase up to which the picture stays the same: 0.2 gives 0.5 for the hourglass, while
// 0.7, or any phase of another kind, comes back unchanged. The 0.5 must match the rotation test in
// paintEvent.
qreal SpinKit::stillUntil(qreal phase) const {
    // The hourglass stands upright for the first half of its loop, then turns over.
    return _kind == Kind::hourglass && phase < 0.5 ? 0.5 : phase;
}

void SpinKit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal phase = this->phase();
    const QRectF box(0, 0, _size, _size);
    const QPointF centre = box.center();
    switch (_kind) {
    case Kind::ripple: {
        for (int i = 0; i < 2; ++i) {
            // The two rings are half a loop apart: at phase 0.7 they stand at 0.7 and 0.2. Each
            // fades as it grows.
            const qreal t = std::fmod(phase + i * 0.5, 1.0);
            QColor c = _color;
            c.setAlphaF(1.0 - t);
            const qreal stroke = _stroke;
            painter.setPen(QPen(c, stroke));
            painter.setBrush(Qt::NoBrush);
            // Half the stroke is taken off so that the full-grown ring stays inside the box: size
            // 40 with stroke 2 ends at radius 19.
            const qreal r = (_size / 2.0 - stroke / 2) * t;
            painter.drawEllipse(centre, r, r);
        }
        break;
    }
    case Kind::circle: {
        painter.setPen(Qt::NoPen);
        const qreal dot = _size / 6.0;
        for (int i = 0; i < 12; ++i) {
            // Adding 1 keeps the argument of fmod from going negative. At phase 0, dot 0 has t = 0
            // and full opacity; dot 3 has t = 0.75 and an opacity of 0.15 + 0.85 * 0.25, about
            // 0.36.
            const qreal t = std::fmod(phase - i / 12.0 + 1.0, 1.0);
            QColor c = _color;
            c.setAlphaF(0.15 + 0.85 * (1.0 - t));
            painter.setBrush(c);
            // Steps of 30 degrees; sine for x and minus cosine for y put dot 0 at the top and run
            // clockwise.
            const qreal angle = i * M_PI / 6.0;
            const qreal r = _size / 2.0 - dot / 2;
            painter.drawEllipse(QPointF(centre.x() + r * std::sin(angle), centre.y() - r * std::cos(angle)),
                                dot / 2, dot / 2);
        }
        break;
    }
    case Kind::wave: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color);
        const qreal bar = _size / 7.0;
        for (int i = 0; i < 5; ++i) {
            const qreal t = std::fmod(phase - i * 0.1 + 1.0, 1.0);
            // Height factor of a bar: from 0.4 up to 1 at t = 0.2, back to 0.4 at t = 0.4, then at
            // rest. At t = 0.1 and t = 0.3 it is 0.7.
            const qreal scale = t < 0.2 ? 0.4 + 3.0 * t : t < 0.4 ? 1.0 - 3.0 * (t - 0.2) : 0.4;
            const qreal h = _size * 0.8 * scale;
            painter.drawRect(QRectF(bar * (i + 1) - bar / 2 + bar * 0.1, centre.y() - h / 2, bar * 0.8, h));
        }
        break;
    }
    case Kind::hourglass: {
        // The two translations make the rotation turn about the centre instead of the top left
        // corner. Phase 0.75 gives 90 degrees.
        painter.translate(centre);
        painter.rotate(phase < 0.5 ? 0 : (phase - 0.5) * 360);
        painter.translate(-centre);
        const qreal m = _size * 0.2;
        QPainterPath glass;
        // The corners are visited so that two edges cross in the middle, which makes two triangles
        // meeting at the centre.
        glass.moveTo(m, m);
        glass.lineTo(_size - m, m);
        glass.lineTo(m, _size - m);
        glass.lineTo(_size - m, _size - m);
        glass.closeSubpath();
        painter.setPen(QPen(_color, std::max<qreal>(2, _size / 16.0)));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(glass);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color);
        // The sand is drawn under the same rotation, so it turns with the glass.
        painter.drawPolygon(QPolygonF({QPointF(m * 1.6, _size - m), QPointF(_size - m * 1.6, _size - m),
                                       QPointF(centre.x(), centre.y() + m)}));
        break;
    }
    case Kind::ring: {
        painter.setPen(QPen(_color, _stroke, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = box.adjusted(_stroke, _stroke, -_stroke, -_stroke);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise, so the negative start
        // makes the ring turn clockwise: phase 0.25 starts at -90 degrees. A quarter of the ring
        // stays open.
        painter.drawArc(ring, int(-phase * 360 * 16), 270 * 16);
        break;
    }
    }
}

} // namespace talvano
