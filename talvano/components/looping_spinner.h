#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace talvano {

// The common part of the small looping progress pictures: a fixed size, no pointer input, and
// one phase running from 0 to 1 over and over while shown. While animations are instant the
// picture stands still on one fixed frame.
class LoopingSpinner : public QWidget {
    Q_OBJECT
public:
    // Whether frames are being drawn: only while shown and animations are not instant.
    bool isAnimating() const { return _frames.isActive(); }

protected:
    LoopingSpinner(QSize size, int periodMs, qreal stillPhase, QWidget* parent);

    int loopPeriodMs() const { return _periodMs; }
    // Where the loop is now, in [0, 1); the fixed frame while animations are instant.
    qreal phase() const;

    // The phase up to which the picture drawn at `phase` stays as it is; no frame is drawn
    // before it. By default every phase draws a new picture.
    virtual qreal stillUntil(qreal phase) const { return phase; }

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void frame();
    void scheduleNext();

    QTimer _frames;
    QElapsedTimer _clock;
    int _periodMs;
    qreal _stillPhase;
};

} // namespace talvano
