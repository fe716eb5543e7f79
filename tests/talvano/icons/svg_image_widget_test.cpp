/*
 * Checks the widget that displays an SVG asset: the size it asks for, the tint it paints and how
 * it follows its setters. Painted output is examined by grabbing the widget into an image and
 * counting pixels of one exact colour. A QApplication has to exist before a widget is created.
 */
#include "talvano/icons/svg_image_widget.h"

#include <QHBoxLayout>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace talvano {
namespace {

constexpr SvgGenImage kWidgetFigure{"assets/korvel/x16x16/user_mono.svg"};
constexpr SvgGenImage kWidgetLogo{"assets/korvel/logos/master_logo.svg"};

// Blended edge pixels are left out: a pixel counts if it is fully opaque and matches exactly. Pass
// a colour made by qRgb(), whose alpha is 255, as the comparison includes it.
int pixelsOf(const QImage& source, QRgb rgb) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += (qAlpha(p) == 255 && qRgb(qRed(p), qGreen(p), qBlue(p)) == rgb) ? 1 : 0;
        }
    }
    return count;
}

TEST(SvgImageWidgetTest, OnlyAColourAsksForTheOwnSize) {
    // Created without a parent, so the test owns the widget.
    const std::unique_ptr<SvgImageWidget> widget(kWidgetLogo.svg(QColor(Qt::red)));
    EXPECT_EQ(widget->sizeHint(), QSize(120, 32));
    EXPECT_EQ(widget->fit(), BoxFit::contain);
}

TEST(SvgImageWidgetTest, WidthAndHeightFixTheSizeAndTheTintShows) {
    QWidget window;
    window.setStyleSheet(QStringLiteral("background: white"));
    auto* layout = new QHBoxLayout(&window);
    // The window is the parent and deletes the figure, so the test must not.
    SvgImageWidget* figure = kWidgetFigure.svg(QColor(Qt::red), BoxFit::contain, 20, 20, false, &window);
    layout->addWidget(figure);
    window.resize(200, 100);
    window.show();
    // The layout has 200 x 100 to give away; the figure stays at 20 x 20 because its size is
    // fixed.
    EXPECT_EQ(figure->size(), QSize(20, 20));
    EXPECT_EQ(figure->parent(), &window);
    EXPECT_GT(pixelsOf(figure->grab().toImage(), qRgb(255, 0, 0)), 20);

    figure->setColor(QColor(Qt::blue));
    const QImage blue = figure->grab().toImage();
    // No red may remain, which shows that the new colour replaces the earlier rendering.
    EXPECT_EQ(pixelsOf(blue, qRgb(255, 0, 0)), 0);
    EXPECT_GT(pixelsOf(blue, qRgb(0, 0, 255)), 20);
}

TEST(SvgImageWidgetTest, ChangingTheImageTakesItsSize) {
    SvgImageWidget widget(kWidgetFigure);
    EXPECT_EQ(widget.sizeHint(), QSize(16, 16));
    widget.setImage(kWidgetLogo);
    EXPECT_EQ(widget.sizeHint(), QSize(120, 32));
    EXPECT_EQ(widget.image(), kWidgetLogo);
}

} // namespace
} // namespace talvano
