#pragma once

#include <QSizeF>

namespace talvano {

// How a picture is fitted into the box it is drawn in; it is always centred.
enum class BoxFit {
    fill,      // stretched to the box, aspect ratio lost
    contain,   // as large as possible while wholly inside the box
    cover,     // as small as possible while covering the box (cut at the edges)
    fitWidth,  // the box's width, height by the aspect ratio
    fitHeight, // the box's height, width by the aspect ratio
    none,      // the picture's own size
    scaleDown, // as contain, but never larger than the picture's own size
};

// The size the picture of `source` size gets in `box` under `fit`.
QSizeF fittedSize(BoxFit fit, const QSizeF& source, const QSizeF& box);

} // namespace talvano
