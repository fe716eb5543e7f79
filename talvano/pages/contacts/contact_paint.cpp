/*
 * Draws the small pictures of the contact lists and supplies their fonts. SVG assets are rendered
 * once per path, tint and size and then served from the application-wide QPixmapCache, while the
 * check box, chevron, mail and copy icons are stroked directly with the caller's painter. Those
 * direct painters save the painter's state first and restore it last, so pens, brushes and
 * transforms do not leak into whatever the caller draws next.
 */
#include "talvano/pages/contacts/contact_paint.h"

#include "talvano/styles/palette.h"
#include "talvano/utils/color_helpers.h"
#include "talvano/utils/user_state_helpers.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace talvano {

// The font is built on the first call and shared by reference afterwards, so a repaint creates no
// new font. As with any QFont, the application object must exist before that first call; the same
// holds for the two fonts below.
const QFont& contactNameFont() {
    static const QFont font = [] {
        QFont f;
        f.setPixelSize(12);
        return f;
    }();
    return font;
}

const QFont& contactPinFont() {
    static const QFont font = [] {
        QFont f;
        f.setPixelSize(12);
        f.setWeight(QFont::Bold);
        return f;
    }();
    return font;
}

const QFont& groupNameFont() {
    static const QFont font = [] {
        QFont f;
        f.setPixelSize(13);
        f.setWeight(QFont::Medium);
        return f;
    }();
    return font;
}

QPixmap cachedAsset(const QString& assetPath, const QColor& color, QSize size) {
    // Everything that changes the pixels has to be part of the key. The colour is written with its
    // alpha, so two tints that differ only in opacity get separate entries.
    const QString key = QStringLiteral("contacts|%1|%2|%3x%4")
                            .arg(assetPath, color.name(QColor::HexArgb))
                            .arg(size.width())
                            .arg(size.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    // The image starts out transparent. When the SVG cannot be loaded it stays that way, and the
    // caller still gets a pixmap of the requested size.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/") + assetPath);
    if (renderer.isValid()) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Fits the picture into the size without distorting it and centres the rest: a 24 x 12
        // picture in a 16 x 16 box is drawn 16 x 8 with 4 pixels free above and below.
        QSizeF drawn = QSizeF(renderer.defaultSize()).scaled(QSizeF(size), Qt::KeepAspectRatio);
        renderer.render(
            &p,
            QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn));
        if (color.isValid()) {
            // SourceIn keeps the alpha of what was drawn and replaces its colour, so the shape and
            // its smooth edges survive the tint. An invalid colour skips this step and leaves the
            // picture in its own colours.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), color);
        }
    }
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap cachedPicture(const SvgGenImage& image, const QColor& color, QSize size) {
    return cachedAsset(image.path(), color, size);
}

void paintCheckBox(QPainter& painter, const QRect& box, bool checked, bool enabled, const QColor& fill,
                   const QColor& frame) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the 2 pixel outline inside the box: a 20 x 20 box gives a square
    // from 2.5 to 17.5.
    const QRectF square = QRectF(box).adjusted(2.5, 2.5, -2.5, -2.5);
    if (checked) {
        painter.setPen(Qt::NoPen);
        // A disabled box keeps its tick but takes the frame colour as its fill.
        painter.setBrush(enabled ? fill : frame);
        painter.drawRoundedRect(square, 2, 2);
        QPen tick(Qt::white, 2);
        painter.setPen(tick);
        // In a 20 x 20 box the tick runs from (5.5, 10) down to (9, 13.5) and up to (14.5, 6.5).
        painter.drawPolyline(QPolygonF({QPointF(square.left() + 3, square.center().y()),
                                        QPointF(square.center().x() - 1, square.bottom() - 4),
                                        QPointF(square.right() - 3, square.top() + 4)}));
    } else {
        painter.setPen(QPen(enabled ? frame.darker(130) : frame, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(square, 2, 2);
    }
    painter.restore();
}

void paintChevron(QPainter& painter, const QRect& box, double turn, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre of the box, the rotation turns the chevron on the spot. A turn
    // of 0.5 is 45 degrees clockwise; at 1 the tip (2.5, 0) lies at (0, 2.5), pointing down.
    painter.translate(QRectF(box).center());
    painter.rotate(90 * turn);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(-2.5, -5), QPointF(2.5, 0), QPointF(-2.5, 5)}));
    painter.restore();
}

void paintMailIcon(QPainter& painter, const QRect& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.3));
    const QRectF envelope = QRectF(box).adjusted(1, 3, -1, -3);
    painter.drawRect(envelope);
    painter.drawPolyline(
        QPolygonF({envelope.topLeft(), QPointF(envelope.center().x(), envelope.center().y() + 1),
                   envelope.topRight()}));
    painter.restore();
}

void paintCopyIcon(QPainter& painter, const QRect& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.3));
    const QRectF back = QRectF(box).adjusted(2, 1, -6, -5);
    painter.drawRoundedRect(back, 1.5, 1.5);
    // The white fill lets the front sheet cover the lines of the one behind it. In a 16 x 16 box
    // the back sheet spans x 2 to 10 and y 1 to 11, the front one x 6 to 14 and y 5 to 15.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(back.translated(4, 4), 1.5, 1.5);
    painter.restore();
}

} // namespace talvano
