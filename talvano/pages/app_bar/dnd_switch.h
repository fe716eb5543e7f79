#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QWidget>

namespace talvano {

// The do-not-disturb switch: a 30-high track with a round thumb, in the alert colour
// while on and with a grey thumb while off.
class DndSwitch : public QAbstractButton {
public:
    DndSwitch(QColor onColor, QColor offThumb, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {46, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _on;
    QColor _offThumb;
};

// "DND" above the switch.
class DndBlock : public QWidget {
public:
    DndBlock(QColor onColor, QColor offThumb, QWidget* parent = nullptr);

    DndSwitch& switchButton() { return _switch; }
    QLabel& label() { return _label; }

private:
    QLabel _label;
    DndSwitch _switch;
};

} // namespace talvano
