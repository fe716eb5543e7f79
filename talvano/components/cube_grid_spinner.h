#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace talvano {

// Nine squares that shrink and grow in a wave from the bottom-left corner; stands still on
// one fixed frame while animations are instant, and runs only while shown.
class CubeGridSpinner : public QWidget {
    Q_OBJECT
public:
    explicit CubeGridSpinner(QColor color, int size = 40, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor _color;
    int _size;
    QVariantAnimation* _wave;
    qreal _phase = 0.0;
};

} // namespace talvano
