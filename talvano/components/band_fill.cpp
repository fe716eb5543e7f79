#include "talvano/components/band_fill.h"

#include <QPainter>

namespace talvano {

namespace {
// The engine hands a blend of more than about 96 rows to its threads.
constexpr int bandRows = 64;
} // namespace

void fillInBands(QPainter& painter, const QRect& area, const QBrush& brush) {
    for (int top = area.top(); top <= area.bottom(); top += bandRows) {
        painter.fillRect(QRect(area.left(), top, area.width(), qMin(bandRows, area.bottom() - top + 1)), brush);
    }
}

} // namespace talvano
