/*
 * Keeps the loop phase of a spinner and decides when it repaints. Showing restarts the clock and
 * arms a single-shot timer; each shot asks for a repaint and arms the next, until hiding stops it.
 */
#include "talvano/components/looping_spinner.h"

#include "talvano/components/animations.h"

#include <algorithm>

namespace talvano {

LoopingSpinner::LoopingSpinner(QSize size, int periodMs, qreal stillPhase, QWidget* parent)
    : QWidget(parent), _periodMs(std::max(1, periodMs)), _stillPhase(stillPhase) {
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _frames.setSingleShot(true);
    connect(&_frames, &QTimer::timeout, this, &LoopingSpinner::frame);
}

void LoopingSpinner::frame() {
    // This picture's own rectangle and nothing else.
    update();
    scheduleNext();
}

void LoopingSpinner::scheduleNext() {
    const qreal now = phase();
    // The wait aims no further than the end of the cycle, where the phase falls back to 0. With a
    // period of 1200 ms, now 0.25 and still 0.5 give 300 ms; the frame interval is the shortest
    // wait.
    const qreal still = std::clamp(stillUntil(now), now, 1.0);
    const int wait = static_cast<int>((still - now) * _periodMs);
    _frames.start(std::max(longAnimationFrameIntervalMs, wait));
}

qreal LoopingSpinner::phase() const {
    if (instantAnimations()) {
        return _stillPhase;
    }
    if (!_clock.isValid()) {
        return 0.0;
    }
    return static_cast<qreal>(_clock.elapsed() % _periodMs) / _periodMs;
}

void LoopingSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!instantAnimations()) {
        _clock.start();
        scheduleNext();
    }
}

void LoopingSpinner::hideEvent(QHideEvent* event) {
    _frames.stop();
    QWidget::hideEvent(event);
}

} // namespace talvano
