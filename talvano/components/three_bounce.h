#pragma once

#include "talvano/components/looping_spinner.h"

#include <QColor>

namespace talvano {

// Three dots, 15 high, that grow and shrink one after the other in a 1400 ms loop; one
// fixed frame while animations are instant.
class ThreeBounce : public LoopingSpinner {
    Q_OBJECT
public:
    static constexpr int dotSize = 15;
    static constexpr int periodMs = 1400;

    explicit ThreeBounce(QColor color, QWidget* parent = nullptr);

    QColor color() const { return _color; }
    QSize sizeHint() const override { return {dotSize * 3, dotSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _color;
};

} // namespace talvano
