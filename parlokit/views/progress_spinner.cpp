/*
 * Draws three quarters of a circle and turns it once a second. An endless animation, started by
 * the show event and stopped by the hide event, updates the angle and requests a repaint. With
 * instant animations it is not created and the angle stays 0.
 */
#include "parlokit/views/progress_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace parlokit {

bool instantVideoAnimations() {
    return qEnvironmentVariableIntValue("TALVANO_INSTANT_ANIMATIONS") == 1;
}

ProgressSpinner::ProgressSpinner(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!instantVideoAnimations()) {
        _turn = new QVariantAnimation(this);
        _turn->setStartValue(0.0);
        _turn->setEndValue(360.0);
        _turn->setDuration(1000);
        _turn->setLoopCount(-1);
        connect(_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            _angle = v.toReal();
            update();
        });
    }
}

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The margin keeps the 3 px pen inside the widget: 36 x 36 gives a 30 px arc box at (3, 3).
    const int side = std::min(width(), height()) - 6;
    if (side <= 0) {
        return;
    }
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPen pen(palette().color(QPalette::Highlight), 3.0);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negated angle turns
    // clockwise.
    p.drawArc(box, static_cast<int>(-_angle * 16), 270 * 16);
}

void ProgressSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_turn) {
        _turn->start();
    }
}

void ProgressSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (_turn) {
        _turn->stop();
    }
}

} // namespace parlokit
