/*
 * Arms a heap-allocated QTimer as soon as its backend is constructed and hands it out inside a
 * Timer handle. Each timeout runs the callback through guarded(), so an exception ends in the log,
 * not in the event loop. Dropping the handle stops the QTimer.
 */
#include "platform/async/qt_timer_factory.h"

#include "platform/async/spawn.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace platform {

namespace {

class QtTimerBackend final : public Timer::Backend {
public:
    // A periodic interval below 1 ms is raised to 1, as a zero-interval QTimer fires on every
    // event loop pass; a one-shot of -5 ms becomes 0.
    QtTimerBackend(std::chrono::milliseconds interval, bool periodic, std::function<void()> callback,
                   Logger& logger)
        : _timer(new QTimer) {
        // QTimer takes an int of milliseconds: about 24 days at most.
        const auto ms = std::clamp<std::chrono::milliseconds::rep>(interval.count(), periodic ? 1 : 0,
                                                                   std::numeric_limits<int>::max());
        _timer->setTimerType(Qt::PreciseTimer);
        _timer->setSingleShot(!periodic);
        _timer->setInterval(static_cast<int>(ms));
        QObject::connect(_timer, &QTimer::timeout, _timer, [callback = std::move(callback), log = &logger] {
            guarded(*log, QStringLiteral("timer callback"), callback);
        });
        _timer->start();
    }

    ~QtTimerBackend() override {
        _timer->stop();
        // The handle may be dropped from inside the timeout it is delivering.
        _timer->deleteLater();
    }

    void cancel() override { _timer->stop(); }
    bool isActive() const override { return _timer->isActive(); }

private:
    // Has no parent, so the destructor's deleteLater() is what frees it.
    QTimer* _timer;
};

} // namespace

Timer QtTimerFactory::oneShot(std::chrono::milliseconds delay, std::function<void()> callback) {
    return Timer(std::make_unique<QtTimerBackend>(delay, false, std::move(callback), _logger));
}

Timer QtTimerFactory::periodic(std::chrono::milliseconds interval, std::function<void()> callback) {
    return Timer(std::make_unique<QtTimerBackend>(interval, true, std::move(callback), _logger));
}

} // namespace platform
