#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace talvano {

// The character of a keypad key (1 to 12: "1".."9", "*", "0", "#").
QString keyCharacter(int keyNumber);

// The face of a key: the digit in 16 pt, or the asterisk or lattice picture.
QWidget* getRealDisplay(platform::ProviderContainer& container, int keyNumber, QWidget* parent = nullptr);

// One key of the keypad: a tap first sends its character as DTMF to every talking call,
// then hands the character to its callback.
class NumberButton : public QWidget {
    Q_OBJECT
public:
    NumberButton(platform::ProviderContainer& container, int keyNumber,
                 std::function<void(const QString&)> callback, QWidget* parent = nullptr);

    int keyNumber() const { return _key; }
    QString character() const { return keyCharacter(_key); }
    void press();

    QSize sizeHint() const override { return {64, 36}; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    platform::ProviderContainer& _container;
    int _key;
    std::function<void(const QString&)> _callback;
    QColor _hover;
    bool _hovered = false;
    bool _pressed = false;
};

} // namespace talvano
