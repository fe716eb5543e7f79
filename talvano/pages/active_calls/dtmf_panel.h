#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"

#include <QWidget>

class QLineEdit;

namespace talvano {

class AppButton;
class NumberButton;

// The DTMF keypad: its keys send their tone to every talking call and echo into the
// field; typing into the field sends nothing.
class DTMFPanel : public QWidget {
    Q_OBJECT
public:
    explicit DTMFPanel(platform::ProviderContainer& container, QWidget* parent = nullptr);

    QLineEdit* field() const { return _field; }
    AppButton* clearButton() const { return _clear; }
    NumberButton* key(int keyNumber) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* _field;
    AppButton* _clear;
};

} // namespace talvano
