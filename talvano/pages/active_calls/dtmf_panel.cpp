/*
 * Lays out a text field with a clear button above a pad of twelve keys. Each key gets a callback
 * that appends the string it is handed to the field; the panel itself sends no tone.
 */
#include "talvano/pages/active_calls/dtmf_panel.h"

#include "talvano/components/small_buttons.h"
#include "talvano/pages/dialer/number_button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace talvano {

DTMFPanel::DTMFPanel(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _field(new QLineEdit(this)) {
    setObjectName(QStringLiteral("dtmfPanel"));
    setFixedSize(250, 220);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    _field->setObjectName(QStringLiteral("dtmfField"));
    _field->setAlignment(Qt::AlignCenter);
    top->addWidget(_field, 1);
    _clear = new AppButton([this] { _field->clear(); }, this);
    _clear->setStyleSheet(QStringLiteral("QPushButton#appButton { padding: 2px 8px; }"));
    top->addWidget(_clear);
    column->addLayout(top);
    auto* grid = new QGridLayout;
    grid->setSpacing(0);
    // Three keys to a row: key 5 lands in row (5 - 1) / 3 = 1, column 4 % 3 = 1, and key 12 in row
    // 3, column 2.
    for (int key = 1; key <= 12; ++key) {
        auto* button = new NumberButton(
            container, key,
            [this](const QString& c) {
                // Works on the whole text, so a pressed key is added at the end wherever the
                // cursor stands.
                _field->setText(_field->text() + c);
                _field->setCursorPosition(int(_field->text().size()));
            },
            this);
        grid->addWidget(button, (key - 1) / 3, (key - 1) % 3);
    }
    column->addLayout(grid, 1);
}

// Searches the child buttons by number; a number outside 1 to 12 gives null, which callers have to
// expect.
NumberButton* DTMFPanel::key(int keyNumber) const {
    for (auto* b : findChildren<NumberButton*>()) {
        if (b->keyNumber() == keyNumber) {
            return b;
        }
    }
    return nullptr;
}

void DTMFPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _field->setFocus(Qt::OtherFocusReason);
}

} // namespace talvano
