#pragma once

#include <QColor>
#include <QWidget>

namespace talvano {

// A vertical slider drawn by hand: its value snaps to whole steps, and it carries major
// ticks and minor ticks between them (a standard slider has one tick interval only). The
// value grows upwards; `mirrored` puts the ticks on the other side.
class TickSlider : public QWidget {
    Q_OBJECT
public:
    struct Scale {
        int minimum = 0;
        int maximum = 100;
        int step = 10;
        int majorTick = 20;
        int minorTicksBetween = 1;
    };

    TickSlider(Scale scale, QColor activeColor, bool mirrored, QWidget* parent = nullptr);

    int value() const { return _value; }
    // Sets the shown value (snapped to a step) without telling anyone.
    void setValue(int value);
    void setActiveColor(QColor color);
    QColor activeColor() const { return _active; }
    bool mirrored() const { return _mirrored; }
    const Scale& scale() const { return _scale; }
    // The value a press at this y (widget coordinates) selects.
    int valueAt(qreal y) const;
    // The tick marks' values: major, then minor.
    QList<int> majorTicks() const;
    QList<int> minorTicks() const;

    QSize sizeHint() const override { return {24, 150}; }

signals:
    // The user moved the slider to a new value.
    void moved(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int snap(int value) const;
    qreal yOf(int value) const;
    void moveTo(int value);

    Scale _scale;
    QColor _active;
    bool _mirrored;
    int _value;
};

} // namespace talvano
