/*
 * Draws one SVG asset as a widget. The constructor and setImage() pass through applyBox(), which
 * works out the size to ask for, while setColor() only repaints because a tint cannot change the
 * box. paintEvent() renders for the widget's actual size, so a stretched widget gets a newly drawn
 * picture and not a scaled one.
 */
#include "talvano/icons/svg_image_widget.h"

#include <QPainter>

namespace talvano {

SvgImageWidget::SvgImageWidget(SvgGenImage image, std::optional<QColor> color, BoxFit fit,
                               std::optional<int> width, std::optional<int> height,
                               bool allowDrawingOutsideViewBox, QWidget* parent)
    : QWidget(parent), _image(image), _color(color), _fit(fit), _width(width), _height(height),
      _allowDrawingOutsideViewBox(allowDrawingOutsideViewBox) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Must come after the initializers, since the box is computed from _image, _width and _height.
    applyBox();
}

void SvgImageWidget::setImage(SvgGenImage image) {
    if (image == _image) {
        return;
    }
    _image = image;
    applyBox();
    update();
}

void SvgImageWidget::setColor(std::optional<QColor> color) {
    if (color == _color) {
        return;
    }
    _color = color;
    update();
}

void SvgImageWidget::applyBox() {
    // Negative sides are raised to zero: an invalid QSize of -1x-1 becomes 0x0.
    _box = _image.boxSize(_width, _height).expandedTo(QSize(0, 0));
    if (_width && _height) {
        setFixedSize(_box);
    } else {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Tells the parent layout to ask for sizeHint() again, as _box may have changed.
        updateGeometry();
    }
}

QSize SvgImageWidget::sizeHint() const {
    return _box;
}

void SvgImageWidget::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) {
        return;
    }
    // Uses the current widget size, not _width and _height, which may be unset.
    const QPixmap drawn =
        _image.pixmap(_color, _fit, width(), height(), _allowDrawingOutsideViewBox, devicePixelRatioF());
    if (drawn.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), drawn);
}

} // namespace talvano
