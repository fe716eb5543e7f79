#pragma once

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace parlokit {

// Holds one child that appears a moment after it was built: it fades in linearly while
// sliding up into place from 35 % of its height below, on a decelerating curve.
class FadeSlideIn : public QWidget {
    Q_OBJECT
public:
    static constexpr int delayMs = 150;
    static constexpr int durationMs = 800;

    FadeSlideIn(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return _child; }
    // 0 before the animation, 1 once the child stands in place.
    qreal progress() const { return _progress; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setProgress(qreal progress);
    void place();

    QPointer<QWidget> _child;
    QGraphicsOpacityEffect* _opacity = nullptr;
    QVariantAnimation* _animation = nullptr;
    qreal _progress = 0;
};

} // namespace parlokit
