/*
 * Fills a circle around the painter's origin, clipped to the height of bar and status bar
 * together, and restores the painter afterwards; a radius of zero or less draws nothing.
 */
#include "talvano/pages/app_bar/color_change_animation_painter.h"

#include <QPainter>

namespace talvano {

void ColorChangeAnimationPainter::paint(QPainter& painter) const {
    if (radius <= 0) {
        return;
    }
    painter.save();
    painter.setClipRect(QRectF(0, 0, screenWidth, barHeight + statusBarHeight));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    painter.restore();
}

} // namespace talvano
