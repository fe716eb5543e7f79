#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace talvano {

// A five-pointed star filling `box`.
QPainterPath starPath(const QRectF& box);

// The favourite star: a tap plays one 400 ms pulse between the colour and the dimmed colour and
// then reports the opposite of the value it was built with; the owner builds it anew.
class StarButton : public QWidget {
    Q_OBJECT
public:
    struct Args {
        int size = 30;
        QColor color;
        bool value = false;
        std::function<void(bool)> onChanged;
        QColor dimmedColor = QColor::fromRgba(0xFFBDBDBD);
    };

    explicit StarButton(Args args, QWidget* parent = nullptr);

    bool value() const { return _args.value; }
    // The colour and the star's size now.
    QColor currentColor() const;
    qreal currentSize() const;
    void tap();
    // Ignores the pointer: the surrounding control takes the click.
    void setIgnoresPointer(bool ignores);

    QSize sizeHint() const override { return {_size, _size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Args _args;
    int _size;
    QVariantAnimation* _animation;
    bool _ranForward = false;
    qreal _t = 0; // the animation's progress; 0 before it ever ran
};

} // namespace talvano
