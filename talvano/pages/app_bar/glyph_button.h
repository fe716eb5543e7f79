#pragma once

#include <QAbstractButton>
#include <QColor>

namespace talvano {

// The small drawn pictures of the app bar and the menu that no icon set carries.
enum class Glyph { menu, keyboard, keyboardHide, arrowRight, arrowLeft };

// A flat button that draws one glyph, 24 x 24, centred in its square.
class GlyphButton : public QAbstractButton {
public:
    GlyphButton(Glyph glyph, QColor color, int side, QWidget* parent = nullptr);

    Glyph glyph() const { return _glyph; }
    QColor color() const { return _color; }
    void setGlyph(Glyph glyph, QColor color);

    QSize sizeHint() const override { return {_side, _side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph _glyph;
    QColor _color;
    int _side;
};

} // namespace talvano
