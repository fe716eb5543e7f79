/*
 * Fades and slides one child into place after a short delay. The constructor adopts the child,
 * installs an opacity effect and arms a timer; the running animation then feeds setProgress, which
 * updates the opacity and calls place, as a resize does too.
 */
#include "parlokit/views/fade_slide_in.h"

#include "parlokit/views/progress_spinner.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QTimer>
#include <QVariantAnimation>

namespace parlokit {

FadeSlideIn::FadeSlideIn(QWidget* child, QWidget* parent) : QWidget(parent), _child(child) {
    child->setParent(this);
    if (instantVideoAnimations()) {
        setProgress(1);
        return;
    }
    _opacity = new QGraphicsOpacityEffect(this);
    _opacity->setOpacity(0);
    child->setGraphicsEffect(_opacity);
    _animation = new QVariantAnimation(this);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setDuration(durationMs);
    connect(_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setProgress(v.toReal()); });
    // With the animation as context object, the timer does nothing if the widget is destroyed
    // during the delay.
    QTimer::singleShot(delayMs, _animation, [animation = _animation] { animation->start(); });
    setProgress(0);
}

void FadeSlideIn::setProgress(qreal progress) {
    _progress = progress;
    if (_child && _opacity) {
        if (progress >= 1) {
            // The effect renders through an extra picture: gone once the child is in place.
            _child->setGraphicsEffect(nullptr);
            // Taking the effect off the child also deletes it, so the pointer must be cleared.
            _opacity = nullptr;
        } else {
            _opacity->setOpacity(progress);
        }
    }
    place();
}

void FadeSlideIn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void FadeSlideIn::place() {
    if (!_child) {
        return;
    }
    const qreal slide = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(_progress);
    // At height 200 the child starts 70 px down; at half progress the curve gives 0.875 and the
    // offset is 8.
    const int offset = static_cast<int>(height() * 0.35 * (1 - slide));
    _child->setGeometry(0, offset, width(), height());
}

} // namespace parlokit
