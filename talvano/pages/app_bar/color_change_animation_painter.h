#pragma once

#include <QColor>

class QPainter;

namespace talvano {

// Draws the presence sweep: a circle of the new colour spreading from the top-left corner,
// clipped to the bar.
struct ColorChangeAnimationPainter {
    QColor color;
    double radius = 0;
    double barHeight = 85;
    double statusBarHeight = 0;
    double screenWidth = 0;

    void paint(QPainter& painter) const;
};

} // namespace talvano
