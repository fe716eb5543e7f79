/*
 * Paints three dots that swell and vanish in turn, each frame computed only from the phase of the
 * base class.
 */
#include "talvano/components/three_bounce.h"

#include <QPainter>

#include <cmath>

namespace talvano {

ThreeBounce::ThreeBounce(QColor color, QWidget* parent)
    : LoopingSpinner(QSize(dotSize * 3, dotSize), periodMs, 0.25, parent), _color(color) {}

void ThreeBounce::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color);
    const qreal phase = this->phase();
    for (int i = 0; i < 3; ++i) {
        // Each dot trails the one before by a sixth of the loop.
        const qreal t = std::fmod(phase - i * (1.0 / 6.0) + 1.0, 1.0);
        // Grows until 0.4, shrinks until 0.8, then stays at zero. At phase 0.2 the first dot has
        // half its size, 7.5, and the third, at t = 0.87, is invisible.
        const qreal scale = t < 0.4 ? t / 0.4 : t < 0.8 ? 1.0 - (t - 0.4) / 0.4 : 0.0;
        const qreal d = dotSize * scale;
        painter.drawEllipse(QRectF(i * dotSize + (dotSize - d) / 2, (dotSize - d) / 2, d, d));
    }
}

} // namespace talvano
