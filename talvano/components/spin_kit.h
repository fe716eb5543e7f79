#pragma once

#include "talvano/components/looping_spinner.h"

#include <QColor>

namespace talvano {

// The small looping progress pictures of the call views. Each runs only while shown and
// stands still on one fixed frame while animations are instant.
class SpinKit : public LoopingSpinner {
    Q_OBJECT
public:
    enum class Kind {
        ripple,    // rings growing from the centre
        circle,    // twelve dots fading round a circle
        wave,      // five bars rising in turn
        hourglass, // an hourglass turning over
        ring,      // a thin progress ring
    };

    SpinKit(Kind kind, QColor color, int size, int periodMs, QWidget* parent = nullptr,
            qreal strokeWidth = 2.0);

    Kind kind() const { return _kind; }
    QColor color() const { return _color; }
    int periodMs() const { return loopPeriodMs(); }
    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    qreal stillUntil(qreal phase) const override;

private:
    Kind _kind;
    QColor _color;
    int _size;
    qreal _stroke;
};

} // namespace talvano
