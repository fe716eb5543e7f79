#pragma once

#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace talvano {

// A duration as "MM:SS" below an hour and "H:MM:SS" from an hour on.
QString seekBarTimeText(std::chrono::milliseconds duration);

// The record's times and two tracks: the buffered part (no thumb) and the position with a
// round thumb. Dragging moves the thumb only; releasing seeks once.
class SeekBar : public QWidget {
    Q_OBJECT
public:
    using ChangeEnd = std::function<void(std::chrono::milliseconds)>;

    SeekBar(std::chrono::milliseconds duration, ChangeEnd onChangeEnd, QWidget* parent = nullptr);

    void setPositions(std::chrono::milliseconds position, std::chrono::milliseconds bufferedPosition);

    std::chrono::milliseconds duration() const { return _duration; }
    // What the sliders show, in milliseconds, each at most the duration.
    qint64 positionValue() const;
    qint64 bufferedValue() const;
    std::optional<double> dragValue() const { return _dragValue; }
    // "position/duration", as shown.
    QString timesText() const;
    // The position track's span inside the widget.
    QRect trackRect() const;

    QSize sizeHint() const override { return {200, 36}; }
    QSize minimumSizeHint() const override { return {80, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double valueAt(int x) const;

    std::chrono::milliseconds _duration;
    ChangeEnd _onChangeEnd;
    std::chrono::milliseconds _position{0};
    std::chrono::milliseconds _buffered{0};
    std::optional<double> _dragValue;
};

} // namespace talvano
