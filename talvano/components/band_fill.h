#pragma once

#include <QBrush>
#include <QRect>

class QPainter;

namespace talvano {

// Fills `area` as QPainter::fillRect would, in bands short enough that the raster engine
// blends them on this thread: a taller blended fill is split over a pool of paint threads,
// one per core, which a window would otherwise start at its first frame for a dimmed
// backdrop alone.
void fillInBands(QPainter& painter, const QRect& area, const QBrush& brush);

} // namespace talvano
