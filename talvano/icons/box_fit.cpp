/*
 * Computes the drawn size of a picture from two scale factors, box width and box height each
 * divided by the source's.
 */
#include "talvano/icons/box_fit.h"

#include <algorithm>

namespace talvano {

QSizeF fittedSize(BoxFit fit, const QSizeF& source, const QSizeF& box) {
    // Guards the divisions below; an empty source or box gives 0 x 0 under every fit, even none.
    if (source.width() <= 0 || source.height() <= 0 || box.width() <= 0 || box.height() <= 0) {
        return {0, 0};
    }
    const qreal byWidth = box.width() / source.width();
    const qreal byHeight = box.height() / source.height();
    switch (fit) {
    case BoxFit::fill:
        return box;
    // A 100 x 50 source in a 40 x 40 box has factors 0.4 and 0.8: contain gives 40 x 20, cover 80
    // x 40.
    case BoxFit::contain:
        return source * std::min(byWidth, byHeight);
    case BoxFit::cover:
        return source * std::max(byWidth, byHeight);
    case BoxFit::fitWidth:
        return source * byWidth;
    case BoxFit::fitHeight:
        return source * byHeight;
    case BoxFit::none:
        return source;
    case BoxFit::scaleDown:
        return source * std::min<qreal>(1.0, std::min(byWidth, byHeight));
    }
    return source;
}

} // namespace talvano
