#pragma once

#include <QObject>

class QWidget;

namespace talvano {

// Value widgets (combo boxes, sliders, spin fields) of one window take the mouse wheel only
// while they have the focus; otherwise the wheel goes on to what holds them, so scrolling a
// page past them changes no setting. They no longer take the focus from the wheel either.
// Installed on the application, it acts only on the widgets inside `window`.
class WheelNeedsFocus : public QObject {
public:
    explicit WheelNeedsFocus(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _window;
};

} // namespace talvano
