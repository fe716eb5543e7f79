/*
 * Checks how an SVG asset in the Qt resources becomes an image, a pixmap or an icon of a requested
 * size, fit, tint and pixel ratio. Sizes and paths are compared exactly, while drawings are judged
 * by the rectangle around their non-transparent pixels, so a wrong scale or offset shows up as a
 * moved edge. The tint test goes further and compares a plain and a tinted rendering pixel by
 * pixel. QPixmap needs a QGuiApplication, so one has to exist before the pixmap and icon tests
 * run.
 */
#include "talvano/icons/svg_gen_image.h"

#include "talvano/icons/asset_resources.h"

#include <QImage>

#include <gtest/gtest.h>

namespace talvano {
namespace {

constexpr SvgGenImage kLogo{"assets/korvel/logos/master_logo.svg"};  // 120 x 32, framed edge to edge
constexpr SvgGenImage kFigure{"assets/korvel/x16x16/user_mono.svg"}; // filled
constexpr SvgGenImage kMissing{"assets/korvel/x16x16/no_such_icon.svg"};

// The bounding rectangle of every pixel drawn on.
QRect opaqueBounds(const QImage& source) {
    // Converting first means pixel() yields plain, unpremultiplied ARGB whatever format the
    // renderer used.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                // united() with a null rectangle returns the other one, so the first pixel found
                // starts the bounds. An image with nothing drawn leaves them null.
                bounds = bounds.united(QRect(x, y, 1, 1));
            }
        }
    }
    return bounds;
}

// Compares edge by edge so that a failure names the side that moved. QRect's right() is left +
// width - 1: for 120 x 32 at the origin the right edge is 119 and the bottom 31.
void expectNear(const QRect& actual, const QRect& expected, int tolerance) {
    EXPECT_NEAR(actual.left(), expected.left(), tolerance) << "left";
    EXPECT_NEAR(actual.top(), expected.top(), tolerance) << "top";
    EXPECT_NEAR(actual.right(), expected.right(), tolerance) << "right";
    EXPECT_NEAR(actual.bottom(), expected.bottom(), tolerance) << "bottom";
}

TEST(FittedSizeTest, EveryFitInWideAndTallBoxes) {
    const QSizeF source(40, 20);
    // Contain takes the smaller scale, min(100/40, 100/20) = 2.5, giving 100 x 50; cover takes the
    // larger, 5, giving 200 x 100. ScaleDown keeps 40 x 20 where contain would enlarge it and
    // halves it in a box 20 wide. A box with a zero side gives a zero size.
    const struct {
        BoxFit fit;
        QSizeF box;
        QSizeF expected;
    } cases[] = {
        {BoxFit::contain, {100, 100}, {100, 50}}, {BoxFit::contain, {20, 100}, {20, 10}},
        {BoxFit::cover, {100, 100}, {200, 100}},  {BoxFit::fill, {30, 90}, {30, 90}},
        {BoxFit::fitWidth, {80, 10}, {80, 40}},   {BoxFit::fitHeight, {10, 40}, {80, 40}},
        {BoxFit::none, {5, 5}, {40, 20}},         {BoxFit::scaleDown, {100, 100}, {40, 20}},
        {BoxFit::scaleDown, {20, 100}, {20, 10}}, {BoxFit::contain, {0, 100}, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fittedSize(c.fit, source, c.box), c.expected)
            << int(c.fit) << " in " << c.box.width() << "x" << c.box.height();
    }
}

TEST(SvgGenImageTest, ResourcePathsOnlyUnderAssets) {
    EXPECT_EQ(kLogo.path(), "assets/korvel/logos/master_logo.svg");
    EXPECT_EQ(kLogo.resourcePath(), ":/assets/korvel/logos/master_logo.svg");
    EXPECT_TRUE(assetResourcePath("/etc/passwd").isEmpty());
    EXPECT_TRUE(assetResourcePath("assets/").isEmpty());
    // This file exists on many Linux systems, so the check also shows that a path outside the
    // assets does not reach the file system.
    EXPECT_FALSE(SvgGenImage("/etc/hostname").exists());
}

TEST(SvgGenImageTest, MissingAssetDrawsNothingAndDoesNotFail) {
    // A missing asset is reported through empty and null results, so callers can test isNull() and
    // need no error handling.
    EXPECT_FALSE(kMissing.exists());
    EXPECT_TRUE(kMissing.defaultSize().isEmpty());
    EXPECT_TRUE(kMissing.image().isNull());
    EXPECT_TRUE(kMissing.pixmap(QColor(Qt::red), BoxFit::contain, 16, 16).isNull());
    EXPECT_TRUE(kMissing.icon(QColor(Qt::red), {16, 16}).isNull());
}

// The logo's ratio is 120 / 32 = 3.75: width 60 gives height 16, and height 64 gives width 240.
// With both sides given the ratio is ignored and the box is taken as it is.
TEST(SvgGenImageTest, BoxTakesTheMissingSideFromTheAspectRatio) {
    EXPECT_EQ(kLogo.boxSize(std::nullopt, std::nullopt), QSize(120, 32));
    EXPECT_EQ(kLogo.boxSize(60, std::nullopt), QSize(60, 16));
    EXPECT_EQ(kLogo.boxSize(std::nullopt, 64), QSize(240, 64));
    EXPECT_EQ(kLogo.boxSize(10, 70), QSize(10, 70));
    // Zero counts as a given side, not as a missing one, so the result is a null image and not the
    // asset's own size.
    EXPECT_TRUE(kLogo.image(std::nullopt, BoxFit::contain, 0, 10).isNull());
}

TEST(SvgGenImageTest, OnlyAColourDrawsAtTheOwnSizeFittedWhole) {
    const QImage image = kLogo.image(QColor(Qt::red));
    EXPECT_EQ(image.size(), QSize(120, 32));
    expectNear(opaqueBounds(image), QRect(0, 0, 120, 32), 1);
}

TEST(SvgGenImageTest, ContainKeepsTheAspectRatioAndCentres) {
    // 120 x 32 into 60 x 60: 60 x 16, 22 pixels above and below.
    const QImage wide = kLogo.image(std::nullopt, BoxFit::contain, 60, 60);
    // The image covers the whole box, transparent margins included. The bounds below are positions
    // within that box, so they mean nothing if the size is wrong.
    ASSERT_EQ(wide.size(), QSize(60, 60));
    expectNear(opaqueBounds(wide), QRect(0, 22, 60, 16), 1);
    // Into a tall narrow box the width decides: 30 x 8 centred at y 26.
    const QImage narrow = kLogo.image(std::nullopt, BoxFit::contain, 30, 60);
    expectNear(opaqueBounds(narrow), QRect(0, 26, 30, 8), 1);
    // Fill stretches instead.
    expectNear(opaqueBounds(kLogo.image(std::nullopt, BoxFit::fill, 60, 60)), QRect(0, 0, 60, 60), 1);
}

TEST(SvgGenImageTest, DrawingOutsideTheViewBoxOnlyWhenAllowed) {
    // A 10 x 10 view box whose bar runs 10 units past both sides, centred in 30 x 10.
    constexpr SvgGenImage outside{"assets/test/outside_view_box.svg"};
    // Stops here if the asset is absent, since a null image would otherwise fail below with
    // misleading bounds.
    ASSERT_TRUE(outside.exists());
    // The view box fits 30 x 10 at scale 1 and lands at x 10 to 19. With the flag off the bar is
    // cut to that range; with it on the bar covers x 0 to 29. Edges fall on whole pixels, hence
    // tolerance 0.
    expectNear(opaqueBounds(outside.image(std::nullopt, BoxFit::contain, 30, 10, false)), QRect(10, 2, 10, 6),
               0);
    expectNear(opaqueBounds(outside.image(std::nullopt, BoxFit::contain, 30, 10, true)), QRect(0, 2, 30, 6),
               0);
}

TEST(SvgGenImageTest, DevicePixelRatioRendersMorePixelsForTheSameBox) {
    const QImage image = kLogo.image(std::nullopt, BoxFit::contain, 60, 60, false, 2.0);
    EXPECT_EQ(image.size(), QSize(120, 120));
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(60, 60));
    // In device pixels the logo is 120 x 32, centred at (120 - 32) / 2 = 44. A tolerance of 2
    // device pixels equals one pixel of the box.
    expectNear(opaqueBounds(image), QRect(0, 44, 120, 32), 2);
}

TEST(SvgGenImageTest, TintColoursEveryOpaquePixelAndKeepsTheShape) {
    const QColor tint(0x69, 0xE0, 0xA0);
    const QImage plain =
        kFigure.image(std::nullopt, BoxFit::contain, 32, 32).convertToFormat(QImage::Format_ARGB32);
    const QImage tinted = kFigure.image(tint, BoxFit::contain, 32, 32).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(plain.size(), tinted.size());
    int opaque = 0;
    for (int y = 0; y < tinted.height(); ++y) {
        for (int x = 0; x < tinted.width(); ++x) {
            const QRgb before = plain.pixel(x, y);
            const QRgb after = tinted.pixel(x, y);
            // One step of difference is allowed for rounding when alpha is blended and converted.
            ASSERT_NEAR(qAlpha(after), qAlpha(before), 1) << x << "," << y;
            // Colours are compared on fully opaque pixels alone, because unpremultiplying a
            // translucent pixel can round its colour away from the tint.
            if (qAlpha(after) == 255) {
                ++opaque;
                EXPECT_EQ(qRgb(qRed(after), qGreen(after), qBlue(after)), tint.rgb()) << x << "," << y;
                // The untinted drawing is black, so the colour found above can only come from the
                // tint.
                EXPECT_EQ(qRgb(qRed(before), qGreen(before), qBlue(before)), qRgb(0, 0, 0)) << x << "," << y;
            }
        }
    }
    // Without this an empty drawing would pass, as the colour checks above would not run at all.
    EXPECT_GT(opaque, 100);
}

TEST(SvgGenImageTest, PixmapAndIconMatchTheImage) {
    const QPixmap pixmap = kFigure.pixmap(QColor(Qt::blue), BoxFit::contain, 24, 24);
    // A pixmap's internal format depends on the platform, so both sides are brought to one format
    // before comparing.
    EXPECT_EQ(
        pixmap.toImage().convertToFormat(QImage::Format_ARGB32),
        kFigure.image(QColor(Qt::blue), BoxFit::contain, 24, 24).convertToFormat(QImage::Format_ARGB32));
    // A second request with other parameters is not served the first one.
    EXPECT_EQ(kFigure.pixmap(QColor(Qt::blue), BoxFit::contain, 12, 12).size(), QSize(12, 12));
    const QIcon icon = kFigure.icon(QColor(Qt::blue), {16, 16});
    ASSERT_FALSE(icon.isNull());
    // actualSize() may return less than was asked for, so an equal size shows that the icon really
    // holds a 16 x 16 rendering.
    EXPECT_EQ(icon.actualSize({16, 16}), QSize(16, 16));
}

} // namespace
} // namespace talvano
