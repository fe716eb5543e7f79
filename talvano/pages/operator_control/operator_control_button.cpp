/*
 * Paints a rounded button by itself, with body, border and text under one painter opacity, and
 * leaves the text out while a centred spinner stands there. Being busy is not stored separately:
 * the existence of _spinner is the state, which setBusy changes and paintEvent asks for. The size
 * is fixed once, in the constructor.
 */
#include "talvano/pages/operator_control/operator_control_button.h"

#include "talvano/components/card_shadow.h"
#include "talvano/components/spin_kit.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace talvano {

namespace {

constexpr int sidePadding = 16;
constexpr int naturalHeight = 36;

} // namespace

OperatorControlButton::OperatorControlButton(const QString& text, Look look, QWidget* parent)
    : QPushButton(text, parent), _look(std::move(look)) {
    QFont textFont = font();
    textFont.setPixelSize(textPixelSize);
    textFont.setWeight(QFont::Medium);
    setFont(textFont);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    if (_look.fixedSize) {
        setFixedSize(*_look.fixedSize);
    } else {
        // Must follow setFont, because sizeHint measures the text with the current font. A text
        // set later does not change this size.
        setFixedSize(sizeHint());
    }
    if (_look.elevation > 0 && parent) {
        // Elevation 4 gives 6.0 and a point 2 down, elevation 2 gives 3.0 and 1. Dividing by 2.0
        // keeps the half of an odd value: 3 gives 1.5.
        _shadow = new CardShadow(this, 1.5 * _look.elevation, QPointF(0, _look.elevation / 2.0),
                                 QColor(0, 0, 0, 90), _look.radius);
    }
}

OperatorControlButton::~OperatorControlButton() {
    // The shadow is the parent's child; it goes with its button.
    delete _shadow.data();
}

void OperatorControlButton::setOpacity(qreal opacity) {
    if (opacity == _opacity) {
        return;
    }
    _opacity = opacity;
    update();
}

void OperatorControlButton::setBusy(bool busy) {
    if (busy == isBusy()) {
        return;
    }
    if (busy) {
        _spinner = new SpinKit(SpinKit::Kind::ring, _look.foreground, spinnerSize, 1000, this, 1.5);
        _spinner->setFixedSize(spinnerSize, spinnerSize);
        placeSpinner();
        _spinner->show();
    } else {
        delete _spinner;
        _spinner = nullptr;
    }
    update();
}

QSize OperatorControlButton::sizeHint() const {
    if (_look.fixedSize) {
        return *_look.fixedSize;
    }
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // A text 80 wide gives 80 + 2 * 16 = 112; one 20 wide gives 52 and is raised to 64.
    return {std::max(64, textWidth + 2 * sidePadding), naturalHeight};
}

void OperatorControlButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    placeSpinner();
}

void OperatorControlButton::placeSpinner() {
    if (_spinner) {
        _spinner->move((width() - spinnerSize) / 2, (height() - spinnerSize) / 2);
    }
}

void OperatorControlButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(_opacity);
    // A pen 1 wide is centred on its path. Half a unit inwards keeps the whole border inside the
    // widget instead of cutting off its outer half.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(body, _look.radius, _look.radius);
    QColor fill = _look.background;
    if (isDown()) {
        // darker keeps the alpha, so a fully transparent fill would show no press at all; it gets
        // a faint black instead.
        fill = fill.alpha() == 0 ? QColor(0, 0, 0, 20) : fill.darker(110);
    }
    painter.fillPath(shape, fill);
    if (_look.border) {
        painter.setPen(QPen(*_look.border, 1));
        painter.drawPath(shape);
    }
    if (!isBusy()) {
        painter.setPen(_look.foreground);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
}

} // namespace talvano
