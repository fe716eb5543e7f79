/*
 * Builds the dial pane: the number field on top, below it the keypad and call buttons between two
 * volume controls, and a recent-calls card that slides up over them. Key presses change the shared
 * number and cursor, not the field, which follows by itself. The card's vertical place comes from
 * _opening, 0 when hidden and 1 when it covers the pane; code that changes it has to call
 * placeCard() afterwards. Keypad visibility comes from a shared value.
 */
#include "talvano/pages/dialer/dialer.h"

#include "talvano/components/animations.h"
#include "talvano/pages/call_buttons/call_batch_control_button.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/pages/dialer/dial_number_input.h"
#include "talvano/pages/dialer/last_entries_display.h"
#include "talvano/pages/dialer/number_button.h"
#include "talvano/pages/dialer/volume_control.h"
#include "talvano/state/interface_state_holders.h"

#include <QEasingCurve>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace talvano {

Dialer::Dialer(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container), _slide(new QVariantAnimation(this)) {
    const CallViewKit kit = callViewKit(container);
    setObjectName(QStringLiteral("dialer"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, kit.colors.lightBackground());
    setPalette(background);

    _slide->setStartValue(0.0);
    _slide->setEndValue(1.0);
    _slide->setDuration(int(animationDuration(std::chrono::milliseconds(slideMs)).count()));
    _slide->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _opening = v.toReal();
        placeCard();
    });
    connect(_slide, &QVariantAnimation::finished, this, [this] {
        _opening = _slide->direction() == QAbstractAnimation::Forward ? 1.0 : 0.0;
        placeCard();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* rule = new QFrame(this);
    rule->setFixedHeight(2);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(kit.colors.border().name()));
    column->addWidget(rule);
    _input = new DialNumberInput(
        container, [this] { toggleRecentCalls(); }, this);
    column->addWidget(_input);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    _microphone = new VolumeControl(container, false, true, this);
    row->addWidget(_microphone);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(0);
    _keypad = new QWidget(this);
    auto* grid = new QGridLayout(_keypad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (int key = 1; key <= 12; ++key) {
        auto* button = new NumberButton(
            container, key, [this](const QString& c) { insertCharacter(c); }, _keypad);
        // Keys count from 1, rows and columns from 0: key 5 goes to row 4 / 3 = 1, column 4 % 3 =
        // 1, and key 12 to row 3, column 2.
        grid->addWidget(button, (key - 1) / 3, (key - 1) % 3);
    }
    middle->addWidget(_keypad, 1);
    _callButtons = new BatchControlButtonsMainRow(container, this);
    middle->addWidget(_callButtons);
    row->addLayout(middle, 1);
    _speaker = new VolumeControl(container, true, true, this);
    row->addWidget(_speaker);
    column->addLayout(row, 1);

    // Kept out of the layouts so that it can overlap the rest; placeCard() alone positions it.
    _recent = new LastEntriesDisplay(container, _slide, this);
    placeCard();

    // Comes after the widgets are built, since showKeypad() uses the keypad, both volume controls
    // and the card.
    showKeypad(container.read(dialpadVisibilityProvider));
    _keypadShown = container.listen(dialpadVisibilityProvider, [this](bool shown) { showKeypad(shown); });
}

Dialer::~Dialer() {
    // The slide is a child and outlives this object's members, so it must not tick any more once
    // they go.
    _slide->stop();
}

// Gives null for a number outside 1 to 12, as the keypad holds no such button.
NumberButton* Dialer::key(int keyNumber) const {
    for (auto* b : _keypad->findChildren<NumberButton*>()) {
        if (b->keyNumber() == keyNumber) {
            return b;
        }
    }
    return nullptr;
}

bool Dialer::isRecentCallsMoving() const {
    return _slide->state() == QAbstractAnimation::Running;
}

void Dialer::insertCharacter(const QString& character) {
    const QString number = _container.read(dialNumberProvider);
    const TextSelection cursor = _container.read(dialNumberCursorOffsetProvider);
    // A base offset of -1 stands for no cursor and inserts at the front. With "123", offset 1 and
    // the character "5", the number becomes "1" + "5" + "23" and the cursor 2; the step of 1
    // expects a single character.
    const int at = std::clamp(cursor.baseOffset == -1 ? 0 : cursor.baseOffset, 0, int(number.size()));
    // The number goes first: the input field answers a new text by resetting the shared cursor,
    // and the write after it puts the right one in place.
    _container.notifier(dialNumberProvider).setState(number.left(at) + character + number.mid(at));
    _container.notifier(dialNumberCursorOffsetProvider).setState(TextSelection::collapsed(at + 1));
    _input->field()->setFocus(Qt::OtherFocusReason);
}

void Dialer::toggleRecentCalls() {
    if (isRecentCallsMoving()) {
        return;
    }
    // An open card closes at once, without a slide; only opening is animated.
    if (_opening >= 1.0) {
        _opening = 0.0;
        placeCard();
        return;
    }
    _slide->setDirection(QAbstractAnimation::Forward);
    // With a duration of 0 the end state is set directly and the animation is not started.
    if (_slide->duration() == 0) {
        _opening = 1.0;
        placeCard();
        return;
    }
    _slide->start();
}

void Dialer::showKeypad(bool shown) {
    _keypad->setVisible(shown);
    _microphone->setSliderShown(shown);
    _speaker->setSliderShown(shown);
    if (!shown) {
        // Hiding the keypad closes the card at once.
        _slide->stop();
        // Stopping midway does not emit finished, so the closed state has to be set by hand.
        _opening = 0.0;
        placeCard();
    }
}

void Dialer::placeCard() {
    const int cardHeight = height();
    // The card is as high as the pane and moves up from its lower edge: in a pane 400 high, an
    // opening of 0.25 puts its top at 300 and an opening of 1 at 0.
    _recent->setGeometry(8, int((1.0 - _opening) * cardHeight), width() - 16, cardHeight);
    _recent->setVisible(_opening > 0.0);
    _recent->raise();
}

void Dialer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout moves the card, so a new pane size has to be applied to it here.
    placeCard();
}

} // namespace talvano
