/*
 * Renders an SVG asset to an image, pixmap or icon. icon() calls pixmap() once per pixel ratio,
 * pixmap() looks in the shared pixmap cache and calls image() on a miss, and image() parses the
 * file and paints it. Sizes are logical until image() multiplies them by the pixel ratio. A
 * missing or invalid file gives a null or empty result at each level, not an exception.
 */
#include "talvano/icons/svg_gen_image.h"

#include "talvano/icons/asset_resources.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace talvano {

namespace {

// A single given side sets the other by the picture's own ratio: 24 x 12 with width 48 gives
// height 48 * 12 / 24 = 24. Without a usable own size there is no ratio, so only a fully given box
// works.
QSize boxFor(const QSize& own, std::optional<int> width, std::optional<int> height) {
    if (width && height) {
        return {*width, *height};
    }
    if (own.isEmpty()) {
        return {};
    }
    if (width) {
        return {*width, qRound(qreal(*width) * own.height() / own.width())};
    }
    if (height) {
        return {qRound(qreal(*height) * own.width() / own.height()), *height};
    }
    return own;
}

} // namespace

QString SvgGenImage::path() const {
    return QString::fromUtf8(_path.data(), static_cast<qsizetype>(_path.size()));
}

QString SvgGenImage::resourcePath() const {
    return assetResourcePath(_path);
}

bool SvgGenImage::exists() const {
    ensureAssetResources();
    const QString resource = resourcePath();
    return !resource.isEmpty() && QFile::exists(resource);
}

QSize SvgGenImage::defaultSize() const {
    if (!exists()) {
        return {};
    }
    QSvgRenderer renderer(resourcePath());
    return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QSize SvgGenImage::boxSize(std::optional<int> width, std::optional<int> height) const {
    return boxFor(defaultSize(), width, height);
}

QImage SvgGenImage::image(std::optional<QColor> color, BoxFit fit, std::optional<int> width,
                          std::optional<int> height, bool allowDrawingOutsideViewBox,
                          qreal devicePixelRatio) const {
    if (!exists()) {
        return {};
    }
    QSvgRenderer renderer(resourcePath());
    if (!renderer.isValid()) {
        return {};
    }
    const QSize own = renderer.defaultSize();
    const QSize box = boxFor(own, width, height);
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // A 16 x 16 box at ratio 1.5 needs 24 x 24 pixels.
    const QSize pixels(qRound(box.width() * ratio), qRound(box.height() * ratio));
    if (pixels.isEmpty()) {
        return {};
    }

    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set before painting starts, the painter works in logical coordinates, so box
    // and target need no scaling.
    result.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels.
    result.fill(Qt::transparent);

    const QSizeF drawn = fittedSize(fit, QSizeF(own), QSizeF(box));
    // Centres the picture; under cover the offset can be negative, as 80 wide in a 40 box starts
    // at -20 and is cut on both sides.
    const QRectF target(QPointF((box.width() - drawn.width()) / 2.0, (box.height() - drawn.height()) / 2.0),
                        drawn);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!allowDrawingOutsideViewBox) {
        painter.setClipRect(target);
    }
    renderer.render(&painter, target);
    if (color) {
        painter.setClipping(false);
        // SourceIn keeps the alpha already painted and replaces the colour, so the fill tints the
        // shape and leaves the background transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(box)), *color);
    }
    painter.end();
    return result;
}

QPixmap SvgGenImage::pixmap(std::optional<QColor> color, BoxFit fit, std::optional<int> width,
                            std::optional<int> height, bool allowDrawingOutsideViewBox,
                            qreal devicePixelRatio) const {
    // Rows of lists draw the same few icons over and over; parse each once.
    const QString key = QStringLiteral("talvano-svg|%1|%2|%3|%4|%5|%6|%7")
                            .arg(path())
                            .arg(color ? color->name(QColor::HexArgb) : QStringLiteral("-"))
                            .arg(static_cast<int>(fit))
                            .arg(width ? QString::number(*width) : QStringLiteral("-"))
                            .arg(height ? QString::number(*height) : QStringLiteral("-"))
                            .arg(allowDrawingOutsideViewBox ? 1 : 0)
                            .arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) {
        return cached;
    }
    const QImage drawn = image(color, fit, width, height, allowDrawingOutsideViewBox, devicePixelRatio);
    // Failures are not cached, so the next call tries the file again.
    if (drawn.isNull()) {
        return {};
    }
    QPixmap result = QPixmap::fromImage(drawn);
    QPixmapCache::insert(key, result);
    return result;
}

QIcon SvgGenImage::icon(std::optional<QColor> color, QSize size) const {
    QIcon result;
    // For a 16 x 16 size this adds pixmaps of 16 and 32 pixels, so the icon stays sharp on
    // high-density screens.
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap drawn = pixmap(color, BoxFit::contain, size.width(), size.height(), false, ratio);
        if (!drawn.isNull()) {
            result.addPixmap(drawn);
        }
    }
    return result;
}

} // namespace talvano
