/*
 * Keeps a line edit in step with two shared values, the dial number and its cursor, in both
 * directions. User edits run through writeBack() into the shared values; outside changes come in
 * through listeners to takeText() and takeSelection(). Two guards stop the loop: _taking mutes
 * writeBack() while code changes the field, and the listeners skip values the field already has.
 * _hasCursor is false after code has filled the field, and selection() then returns the default
 * TextSelection instead of the edit's real cursor.
 */
#include "talvano/pages/dialer/dial_number_input.h"

#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/state/interface_state_holders.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

namespace talvano {

namespace {

// Only copies are taken; any other offered action is refused but the event still counts as handled.
void acceptDialDragAsCopy(QDragMoveEvent* event) {
    event->setDropAction(event->possibleActions() & Qt::CopyAction ? Qt::CopyAction : Qt::IgnoreAction);
    event->accept();
}

} // namespace

DialNumberField::DialNumberField(QColor neutral, QColor alert, QWidget* parent)
    : QLineEdit(parent), _neutral(neutral), _alert(alert) {
    setAcceptDrops(true);
    setFrame(false);
    QFont f = font();
    f.setPointSize(22);
    setFont(f);
    setAlignment(Qt::AlignCenter);
    // The side padding of 24 px matches the inset of the line drawn in paintEvent().
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0 24px; }"));
}

void DialNumberField::setDragOver(bool over) {
    if (_dragOver != over) {
        _dragOver = over;
        update();
    }
}

void DialNumberField::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText()) {
        setDragOver(true);
        acceptDialDragAsCopy(event);
        return;
    }
    event->ignore();
}

void DialNumberField::dragMoveEvent(QDragMoveEvent* event) {
    // Needs no text check: Qt sends move events only after dragEnterEvent() has accepted the drag.
    acceptDialDragAsCopy(event);
}

void DialNumberField::dragLeaveEvent(QDragLeaveEvent* event) {
    setDragOver(false);
    event->accept();
}

bool DialNumberField::dropText(const QMimeData* data) {
    if (!data || !data->hasText()) {
        return false;
    }
    // The dropped text replaces the field; it is not inserted at the cursor.
    setText(data->text());
    return true;
}

void DialNumberField::dropEvent(QDropEvent* event) {
    setDragOver(false);
    if (!(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    // A drop without text is reported but still accepted below as handled; one that allows no copy
    // has already been ignored above.
    if (!dropText(event->mimeData())) {
        emit dropFailed(QStringLiteral("no text in the dropped data"));
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// The base paints first, so the line lies on top. In a field 300 wide it starts at x = 24 and is
// 252 px long; it is 1 px high, or 2 px in the alert colour during a drag.
void DialNumberField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    const int line = _dragOver ? 2 : 1;
    painter.fillRect(QRect(24, height() - line, width() - 48, line), _dragOver ? _alert : _neutral);
}

DialNumberInput::DialNumberInput(platform::ProviderContainer& container, std::function<void()> onRecentCalls,
                                 QWidget* parent)
    : QWidget(parent), _container(container) {
    const CallViewKit kit = callViewKit(container);
    _field = new DialNumberField(kit.colors.grey(), kit.colors.alert(), this);
    _field->setObjectName(QStringLiteral("dialNumberField"));
    _recent = new QToolButton(this);
    _recent->setObjectName(QStringLiteral("recentCallsButton"));
    _recent->setAutoRaise(true);
    _recent->setCursor(Qt::PointingHandCursor);
    _recent->setIcon(kit.icons.x8().tickUp().icon(kit.colors.grey(), QSize(12, 12)));
    _clear = new QToolButton(this);
    _clear->setObjectName(QStringLiteral("clearDialNumberButton"));
    _clear->setAutoRaise(true);
    _clear->setCursor(Qt::PointingHandCursor);
    _clear->setIcon(kit.icons.x16().cross().icon(kit.colors.grey(), QSize(14, 14)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(0);
    row->addWidget(_recent);
    row->addWidget(_field, 1);
    row->addWidget(_clear);

    connect(_recent, &QToolButton::clicked, this, [onRecentCalls = std::move(onRecentCalls)] {
        if (onRecentCalls) {
            onRecentCalls();
        }
    });
    connect(_clear, &QToolButton::clicked, _field, &QLineEdit::clear);
    connect(_field, &DialNumberField::dropFailed, this, [this](const QString& error) {
        _container.logger().error(QStringLiteral("drop dial: error reading value ") + error);
    });

    // Text before cursor: takeText() forgets the cursor, and takeSelection() clamps to the length
    // of the text it finds in the field.
    takeText(container.read(dialNumberProvider));
    takeSelection(container.read(dialNumberCursorOffsetProvider));
    // Whichever signal fires, writeBack() publishes the whole state, text and cursor together.
    connect(_field, &QLineEdit::textChanged, this, &DialNumberInput::writeBack);
    connect(_field, &QLineEdit::cursorPositionChanged, this, &DialNumberInput::writeBack);
    connect(_field, &QLineEdit::selectionChanged, this, &DialNumberInput::writeBack);

    _number = container.listen(dialNumberProvider, [this](const QString& text) {
        // A text from outside makes the old cursor meaningless, so the shared cursor is reset as
        // well. Code that sets both values has to write the cursor after the text, or it is lost
        // here.
        if (text != _field->text()) {
            takeText(text);
            _container.notifier(dialNumberCursorOffsetProvider).setState(TextSelection{});
        }
    });
    _cursor = container.listen(dialNumberCursorOffsetProvider, [this](const TextSelection& s) {
        if (s != selection()) {
            takeSelection(s);
        }
    });
    _recent->setVisible(container.read(dialpadVisibilityProvider));
    _keypad = container.listen(dialpadVisibilityProvider, [this](bool shown) { _recent->setVisible(shown); });
}

DialNumberInput::~DialNumberInput() {
    // The field is a child and is destroyed only by the base class, after this object's members; a
    // signal sent then would reach writeBack() on a half-destroyed object.
    disconnect(_field, nullptr, this, nullptr);
}

TextSelection DialNumberInput::selection() const {
    if (!_hasCursor) {
        return TextSelection{};
    }
    const int cursor = _field->cursorPosition();
    if (!_field->hasSelectedText()) {
        return TextSelection::collapsed(cursor);
    }
    const int start = _field->selectionStart();
    const int end = _field->selectionEnd();
    // The extent is the end that holds the cursor, the base the opposite one: with characters 1 to
    // 4 selected and the cursor at 1, the result is base 4, extent 1.
    const int base = cursor == start ? end : start;
    return TextSelection{base, cursor, TextAffinity::downstream, false};
}

void DialNumberInput::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show takes the focus; showing the pane again leaves it where the user put it.
    if (!_focusedOnce) {
        _focusedOnce = true;
        _field->setFocus(Qt::OtherFocusReason);
    }
}

void DialNumberInput::writeBack() {
    if (_taking) {
        return;
    }
    // Set before selection() is called, which would otherwise return the default. The cursor is
    // written before the number, so a listener of the number finds the cursor that belongs to it.
    _hasCursor = true;
    _container.notifier(dialNumberCursorOffsetProvider).setState(selection());
    _container.notifier(dialNumberProvider).setState(_field->text());
}

void DialNumberInput::takeText(const QString& text) {
    _taking = true;
    _field->setText(text);
    _taking = false;
    // A text set by code leaves the field without a cursor until the next cursor write.
    _hasCursor = false;
}

void DialNumberInput::takeSelection(const TextSelection& s) {
    if (!s.isValid()) {
        _hasCursor = false;
        return;
    }
    _hasCursor = true;
    _taking = true;
    const int length = _field->text().size();
    // The offsets may not fit the present text: with 3 characters, 2 to 9 becomes 2 to 3. A
    // negative length keeps the direction: base 4 and extent 1 in a longer text give
    // setSelection(4, -3), which leaves the cursor at 1, so selection() returns the same pair.
    const int base = std::clamp(s.baseOffset, 0, length);
    const int extent = std::clamp(s.extentOffset, 0, length);
    if (base == extent) {
        _field->setCursorPosition(base);
    } else {
        _field->setSelection(base, extent - base);
    }
    _taking = false;
}

} // namespace talvano
