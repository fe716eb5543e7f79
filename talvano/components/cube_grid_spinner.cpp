#include "talvano/components/cube_grid_spinner.h"

#include "talvano/components/animations.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace talvano {

CubeGridSpinner::CubeGridSpinner(QColor color, int size, QWidget* parent)
    : QWidget(parent), _color(color), _size(size), _wave(new QVariantAnimation(this)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _wave->setStartValue(0.0);
    _wave->setEndValue(1.0);
    _wave->setDuration(1200);
    _wave->setLoopCount(-1);
    connect(_wave, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _phase = value.toReal();
        update();
    });
}

void CubeGridSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!instantAnimations()) {
        _wave->start();
    }
}

void CubeGridSpinner::hideEvent(QHideEvent* event) {
    _wave->stop();
    QWidget::hideEvent(event);
}

void CubeGridSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal cell = _size / 3.0;
    // Delay of each square along the diagonal from the bottom-left corner, in cycles.
    static constexpr qreal delays[3][3] = {{0.2, 0.3, 0.4}, {0.1, 0.2, 0.3}, {0.0, 0.1, 0.2}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Instant animations draw one fixed frame of the wave, the same every time.
            const qreal phase = instantAnimations() ? 0.3 : _phase;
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
