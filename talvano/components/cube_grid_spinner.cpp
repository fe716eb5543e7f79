#include "talvano/components/cube_grid_spinner.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace talvano {

CubeGridSpinner::CubeGridSpinner(QColor color, int size, QWidget* parent)
    : LoopingSpinner(QSize(size, size), 1200, 0.3, parent), _color(color), _size(size) {}

void CubeGridSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal cell = _size / 3.0;
    const qreal phase = this->phase();
    // Delay of each square along the diagonal from the bottom-left corner, in cycles.
    static constexpr qreal delays[3][3] = {{0.2, 0.3, 0.4}, {0.1, 0.2, 0.3}, {0.0, 0.1, 0.2}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const qreal t = std::fmod(phase - delays[row][column] / 1.2 + 1.0, 1.0);
            // Shrinks to nothing in the middle of its cycle and grows back.
            const qreal scale = t < 0.35 ? 1.0 - t / 0.35 : t < 0.7 ? (t - 0.35) / 0.35 : 1.0;
            const qreal side = cell * std::clamp(scale, 0.0, 1.0);
            const QRectF square(column * cell + (cell - side) / 2, row * cell + (cell - side) / 2, side,
                                side);
            painter.fillRect(square, _color);
        }
    }
}

} // namespace talvano
