/*
 * Turns elapsed time into a value that swings between two ends and hands it to a callback. The
 * timer only decides when to compute; the value comes from the clock, so late or skipped ticks do
 * not slow the swing.
 */
#include "talvano/components/looping_fade.h"

#include "talvano/components/animations.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace talvano {

LoopingFade::LoopingFade(QWidget* view, double from, double to, std::function<void(double)> tick)
    : _view(view), _from(from), _to(to), _tick(std::move(tick)) {
    _frames.setInterval(longAnimationFrameIntervalMs);
    connect(&_frames, &QTimer::timeout, this, &LoopingFade::frame);
    _view->installEventFilter(this);
}

void LoopingFade::start(std::chrono::milliseconds period) {
    _periodMs = std::max<qint64>(1, period.count());
    _running = true;
    _clock.start();
    frame();
    if (_view->isVisible()) {
        _frames.start();
    }
}

void LoopingFade::stop() {
    _running = false;
    _frames.stop();
}

void LoopingFade::frame() {
    const double phase = static_cast<double>(_clock.elapsed() % _periodMs) / static_cast<double>(_periodMs);
    // The first half of the period goes out and the second comes back: with a period of 1000 ms,
    // 750 ms gives phase 0.75 and way 0.5.
    const double way = phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase;
    _tick(_from + (_to - _from) * way);
}

bool LoopingFade::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _view && _running) {
        if (event->type() == QEvent::Show) {
            frame();
            _frames.start();
        } else if (event->type() == QEvent::Hide) {
            // The clock runs on while hidden, so showing resumes at the phase reached by then.
            _frames.stop();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace talvano
