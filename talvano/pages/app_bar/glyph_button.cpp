/*
 * Paints small pictures with QPainter on a 24 x 24 grid, whatever the side of the button. The size
 * is fixed in the constructor; setGlyph swaps the picture and colour and schedules a repaint.
 */
#include "talvano/pages/app_bar/glyph_button.h"

#include <QPainter>
#include <QPainterPath>

namespace talvano {

GlyphButton::GlyphButton(Glyph glyph, QColor color, int side, QWidget* parent)
    : QAbstractButton(parent), _glyph(glyph), _color(color), _side(side) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(side, side);
}

void GlyphButton::setGlyph(Glyph glyph, QColor color) {
    _glyph = glyph;
    _color = color;
    update();
}

void GlyphButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves the origin so that the cases below can draw in coordinates from 0 to 24. A side of 40
    // shifts by 8. Nothing is scaled, so a side under 24 would cut the edges off.
    p.translate((width() - 24) / 2.0, (height() - 24) / 2.0);
    QPen pen(_color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (_glyph) {
    case Glyph::menu:
        p.setPen(pen);
        for (const qreal y : {6.0, 12.0, 18.0}) {
            p.drawLine(QPointF(3, y), QPointF(21, y));
        }
        break;
    case Glyph::keyboard:
    case Glyph::keyboardHide:
        p.setPen(QPen(_color, 1.6));
        p.setBrush(Qt::NoBrush);
        // The hiding variant sits 2 higher, which makes room below the frame for the chevron
        // reaching down to 22.
        p.drawRoundedRect(QRectF(2, _glyph == Glyph::keyboardHide ? 3 : 5, 20, 13), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(_color);
        {
            const qreal top = _glyph == Glyph::keyboardHide ? 3 : 5;
            for (int row = 0; row < 2; ++row) {
                for (int key = 0; key < 5; ++key) {
                    // Keys are 2 wide at a step of 3.2, so the fifth ends at 4.5 + 4 * 3.2 + 2 =
                    // 19.3, inside the frame's right edge at 22.
                    p.drawRect(QRectF(4.5 + key * 3.2, top + 2.5 + row * 3.2, 2, 2));
                }
            }
            p.drawRect(QRectF(7.5, top + 9, 9, 2));
            if (_glyph == Glyph::keyboardHide) {
                QPainterPath chevron;
                chevron.moveTo(8, 18.5);
                chevron.lineTo(12, 22);
                chevron.lineTo(16, 18.5);
                chevron.closeSubpath();
                // Drawn with the brush and no pen, so the closed path comes out as a filled
                // triangle.
                p.drawPath(chevron);
            }
        }
        break;
    case Glyph::arrowRight:
    case Glyph::arrowLeft: {
        p.setPen(pen);
        const bool right = _glyph == Glyph::arrowRight;
        const qreal tip = right ? 20 : 4;
        // The two strokes of the head start 7 behind the tip, on the side the shaft comes from: 13
        // for a tip at 20, 11 for a tip at 4.
        const qreal back = right ? 13 : 11;
        p.drawLine(QPointF(right ? 4 : 20, 12), QPointF(tip, 12));
        p.drawLine(QPointF(back, 5), QPointF(tip, 12));
        p.drawLine(QPointF(back, 19), QPointF(tip, 12));
        break;
    }
    }
}

} // namespace talvano
