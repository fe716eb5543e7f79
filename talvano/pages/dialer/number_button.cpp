/*
 * Draws one keypad key and turns a left click on it into a character. The mouse handlers track the
 * hovered and pressed flags, and a release inside the key calls press(), which sends the tone and
 * then passes the same character on. The face, the object name and the character all follow from
 * the key number.
 */
#include "talvano/pages/dialer/number_button.h"

#include "talvano/icons/svg_image_widget.h"
#include "talvano/pages/call_buttons/call_view_kit.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace talvano {

QString keyCharacter(int keyNumber) {
    switch (keyNumber) {
    case 10:
        return QStringLiteral("*");
    case 11:
        return QStringLiteral("0");
    case 12:
        return QStringLiteral("#");
    // Keys 1 to 9 are their own digit. Callers must keep to 1 to 12, as another number comes back
    // as its digits, 13 as "13".
    default:
        return QString::number(keyNumber);
    }
}

QWidget* getRealDisplay(platform::ProviderContainer& container, int keyNumber, QWidget* parent) {
    const CallViewKit kit = callViewKit(container);
    // Key 11 takes the label path below and shows "0".
    if (keyNumber == 10 || keyNumber == 12) {
        const SvgGenImage picture = keyNumber == 10 ? kit.icons.x16().asterisk() : kit.icons.x16().lattice();
        return picture.svg(kit.colors.text(), BoxFit::contain, 16, 16, false, parent);
    }
    auto* label = new QLabel(keyCharacter(keyNumber), parent);
    QFont font = label->font();
    font.setPointSize(16);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

NumberButton::NumberButton(platform::ProviderContainer& container, int keyNumber,
                           std::function<void(const QString&)> callback, QWidget* parent)
    : QWidget(parent), _container(container), _key(keyNumber), _callback(std::move(callback)) {
    const CallViewKit kit = callViewKit(container);
    _hover = kit.colors.lightBackground().darker(104);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setObjectName(QStringLiteral("numberButton%1").arg(keyCharacter(keyNumber)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* face = getRealDisplay(container, keyNumber, this);
    // Mouse events over the face go to the key itself, so the whole area acts as one target.
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(face, 0, Qt::AlignCenter);
}

void NumberButton::press() {
    const QString key = character();
    playDtmfToCurrentCalls(_container, key);
    // Calling an empty std::function would throw, so a key without a callback just sends its tone.
    if (_callback) {
        _callback(key);
    }
}

void NumberButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _pressed = true;
        update();
    }
}

void NumberButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Qt sends the release to the widget that got the press, even when the pointer has left it.
    // Dragging off the key before letting go therefore cancels the tap, while the pressed look is
    // cleared either way.
    const bool inside = rect().contains(event->position().toPoint());
    _pressed = false;
    update();
    if (inside) {
        press();
    }
}

void NumberButton::enterEvent(QEnterEvent* event) {
    _hovered = true;
    update();
    QWidget::enterEvent(event);
}

void NumberButton::leaveEvent(QEvent* event) {
    _hovered = false;
    _pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void NumberButton::paintEvent(QPaintEvent*) {
    if (!_hovered && !_pressed) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The factors multiply: the hover colour is the light background darkened by 1.04, the pressed
    // one by 1.04 x 1.10, about 1.14.
    painter.setBrush(_pressed ? _hover.darker(110) : _hover);
    // At the hinted size of 64 x 36 the backdrop is 60 x 34, which leaves a gap between
    // neighbouring keys.
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 6, 6);
}

} // namespace talvano
