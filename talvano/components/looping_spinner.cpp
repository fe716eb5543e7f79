#include "talvano/components/looping_spinner.h"

#include "talvano/components/animations.h"

#include <QVariantAnimation>

namespace talvano {

LoopingSpinner::LoopingSpinner(QSize size, int periodMs, qreal stillPhase, QWidget* parent)
    : QWidget(parent), _loop(new QVariantAnimation(this)), _stillPhase(stillPhase) {
    setFixedSize(size);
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

int LoopingSpinner::loopPeriodMs() const {
    return _loop->duration();
}

qreal LoopingSpinner::phase() const {
    return instantAnimations() ? _stillPhase : _phase;
}

void LoopingSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!instantAnimations()) {
        _loop->start();
    }
}

void LoopingSpinner::hideEvent(QHideEvent* event) {
    _loop->stop();
    QWidget::hideEvent(event);
}

} // namespace talvano
