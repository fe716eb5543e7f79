#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QWidget;

namespace talvano {

// A value running from `from` to `to` and back, over and over: the blinks and fades that may
// last for hours (unread chats, an operator's ready button). It ticks at the rate of the long
// animations and only while its view is shown, so a window in the tray is not woken for it.
class LoopingFade : public QObject {
public:
    LoopingFade(QWidget* view, double from, double to, std::function<void(double)> tick);

    // One way and back take `period`; the first value, `from`, is told at once.
    void start(std::chrono::milliseconds period);
    // Stops where it stands: the owner puts its resting value.
    void stop();
    // Started and not stopped, also while it rests with its view hidden.
    bool isRunning() const { return _running; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void frame();

    QWidget* _view;
    double _from;
    double _to;
    std::function<void(double)> _tick;
    QTimer _frames;
    QElapsedTimer _clock;
    qint64 _periodMs = 1;
    bool _running = false;
};

} // namespace talvano
