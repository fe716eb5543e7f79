#include "talvano/components/three_bounce.h"

#include "talvano/components/animations.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace talvano {

ThreeBounce::ThreeBounce(QColor color, QWidget* parent)
    : QWidget(parent), _color(color), _loop(new QVariantAnimation(this)) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _loop->setStartValue(0.0);
    _loop->setEndValue(1.0);
    _loop->setDuration(periodMs);
    _loop->setLoopCount(-1);
    connect(_loop, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _phase = value.toReal();
        update();
    });
}

void ThreeBounce::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!instantAnimations()) {
        _loop->start();
    }
}

void ThreeBounce::hideEvent(QHideEvent* event) {
    _loop->stop();
    QWidget::hideEvent(event);
}

void ThreeBounce::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color);
    const qreal phase = instantAnimations() ? 0.25 : _phase;
    for (int i = 0; i < 3; ++i) {
        // Each dot trails the one before by a sixth of the loop.
        const qreal t = std::fmod(phase - i * (1.0 / 6.0) + 1.0, 1.0);
        const qreal scale = t < 0.4 ? t / 0.4 : t < 0.8 ? 1.0 - (t - 0.4) / 0.4 : 0.0;
        const qreal d = dotSize * scale;
        painter.drawEllipse(QRectF(i * dotSize + (dotSize - d) / 2, (dotSize - d) / 2, d, d));
    }
}

} // namespace talvano
