#pragma once

#include "talvano/icons/svg_gen_image.h"

#include <QWidget>

namespace talvano {

// Shows one SVG asset, fitted into the widget's rectangle. With both width and
// height given the widget keeps that size; otherwise it asks for the box size
// and a layout may stretch it.
class SvgImageWidget : public QWidget {
    Q_OBJECT
public:
    SvgImageWidget(SvgGenImage image, std::optional<QColor> color = std::nullopt,
                   BoxFit fit = BoxFit::contain, std::optional<int> width = std::nullopt,
                   std::optional<int> height = std::nullopt, bool allowDrawingOutsideViewBox = false,
                   QWidget* parent = nullptr);

    const SvgGenImage& image() const { return _image; }
    void setImage(SvgGenImage image);
    std::optional<QColor> color() const { return _color; }
    void setColor(std::optional<QColor> color);
    BoxFit fit() const { return _fit; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyBox();

    SvgGenImage _image;
    std::optional<QColor> _color;
    BoxFit _fit;
    std::optional<int> _width;
    std::optional<int> _height;
    bool _allowDrawingOutsideViewBox;
    QSize _box;
};

} // namespace talvano
