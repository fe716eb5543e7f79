#pragma once

#include <QWidget>

class QVariantAnimation;

namespace talvano {

// The common part of the small looping progress pictures: a fixed size, no pointer input, and
// one phase running from 0 to 1 over and over while shown. While animations are instant the
// picture stands still on one fixed frame.
class LoopingSpinner : public QWidget {
    Q_OBJECT
protected:
    LoopingSpinner(QSize size, int periodMs, qreal stillPhase, QWidget* parent);

    int loopPeriodMs() const;
    // Where the loop is now, in [0, 1]; the fixed frame while animations are instant.
    qreal phase() const;

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* _loop;
    qreal _stillPhase;
    qreal _phase = 0.0;
};

} // namespace talvano
