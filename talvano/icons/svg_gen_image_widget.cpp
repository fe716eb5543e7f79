// The widget factory of the picture handle; kept in the widget library so the pictures
// themselves need Qt Gui only.
#include "talvano/icons/svg_gen_image.h"
#include "talvano/icons/svg_image_widget.h"

namespace talvano {

SvgImageWidget* SvgGenImage::svg(std::optional<QColor> color, BoxFit fit, std::optional<int> width,
                                 std::optional<int> height, bool allowDrawingOutsideViewBox,
                                 QWidget* parent) const {
    return new SvgImageWidget(*this, color, fit, width, height, allowDrawingOutsideViewBox, parent);
}

} // namespace talvano
