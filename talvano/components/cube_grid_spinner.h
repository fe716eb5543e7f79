#pragma once

#include "talvano/components/looping_spinner.h"

#include <QColor>

namespace talvano {

// Nine squares that shrink and grow in a wave from the bottom-left corner; stands still on
// one fixed frame while animations are instant, and runs only while shown.
class CubeGridSpinner : public LoopingSpinner {
    Q_OBJECT
public:
    explicit CubeGridSpinner(QColor color, int size = 40, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _color;
    int _size;
};

} // namespace talvano
