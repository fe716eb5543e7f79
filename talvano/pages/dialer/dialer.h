#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"

#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace talvano {

class BatchControlButtonsMainRow;
class DialNumberInput;
class LastEntriesDisplay;
class NumberButton;
class VolumeControl;

// The dial pane of the home screen: the number field, the microphone level, the keypad
// over the call buttons, the speaker level, and the recent-calls card over all of it.
class Dialer : public QWidget {
    Q_OBJECT
public:
    static constexpr int paneHeight = 275;
    static constexpr int slideMs = 300;

    explicit Dialer(platform::ProviderContainer& container, QWidget* parent = nullptr);
    ~Dialer() override;

    DialNumberInput* input() const { return _input; }
    NumberButton* key(int keyNumber) const;
    VolumeControl* microphone() const { return _microphone; }
    VolumeControl* speaker() const { return _speaker; }
    BatchControlButtonsMainRow* callButtons() const { return _callButtons; }
    LastEntriesDisplay* recentCalls() const { return _recent; }
    QWidget* keypad() const { return _keypad; }
    // 0: the card is closed (one card height below), 1: fully open.
    qreal recentCallsOpening() const { return _opening; }
    bool isRecentCallsMoving() const;

    // The keypad's callback: inserts the character at the dial number's cursor.
    void insertCharacter(const QString& character);
    // The field's recent-calls button.
    void toggleRecentCalls();

    QSize sizeHint() const override { return {425, paneHeight}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCard();
    void showKeypad(bool shown);

    platform::ProviderContainer& _container;
    QVariantAnimation* _slide;
    qreal _opening = 0.0;
    DialNumberInput* _input;
    VolumeControl* _microphone;
    VolumeControl* _speaker;
    QWidget* _keypad;
    BatchControlButtonsMainRow* _callButtons;
    LastEntriesDisplay* _recent;
    platform::Subscription _keypadShown;
};

} // namespace talvano
