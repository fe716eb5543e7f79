/*
 * Provides small clickable widgets and a message view, each assembled in its constructor. The two
 * push buttons pass their clicks to an action given by the caller. The copy button works alone: a
 * click fills the clipboard and starts an animation, whose values go into a scale that the paint
 * code reads. The message view only stacks a picture over a wrapped label.
 */
#include "talvano/components/small_buttons.h"

#include "talvano/components/animations.h"
#include "talvano/icons/svg_image_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace talvano {

namespace {

// The button is also the context object of the connection, so the action cannot run after the
// button is gone. An empty function makes a click do nothing.
void runOnClick(QPushButton* button, std::function<void()> action) {
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

} // namespace

AppButton::AppButton(std::function<void()> action, QWidget* parent)
    : QPushButton(QStringLiteral("X"), parent) {
    setObjectName(QStringLiteral("appButton"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton#appButton { padding: 16px; }"));
    runOnClick(this, std::move(action));
}

ReloadButton::ReloadButton(std::function<void()> action, const icons::x16x16& icons,
                           const TalvanoLocalizations& texts, QColor primary, QWidget* parent)
    : QPushButton(texts.buttonReload(), parent) {
    setObjectName(QStringLiteral("reloadButton"));
    setCursor(Qt::PointingHandCursor);
    // White, to match the text colour set in the style sheet below.
    setIcon(icons.reload().icon(QColor(Qt::white), QSize(16, 16)));
    // The selector uses the object name set above, which keeps the rule to this button; the two
    // must change together. QColor::name() gives #RRGGBB, so an alpha in the primary colour is
    // dropped.
    setStyleSheet(QStringLiteral("QPushButton#reloadButton { background: %1; color: white; border: none; "
                                 "border-radius: 4px; padding: 8px 16px; }")
                      .arg(primary.name()));
    runOnClick(this, std::move(action));
}

CopyIcon::CopyIcon(QString text, QWidget* parent)
    : QToolButton(parent), _text(std::move(text)), _press(new QVariantAnimation(this)) {
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    // The only link between animation and drawing: each value is stored as the scale and a repaint
    // is requested.
    connect(_press, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _scale = v.toReal();
        update();
    });
    // The copy comes first, so it does not depend on the animation, which may be skipped below.
    connect(this, &QToolButton::clicked, this, [this] {
        QApplication::clipboard()->setText(_text);
        // 20 ms toward half the size, 120 ms back.
        _press->stop();
        const int in = int(animationDuration(std::chrono::milliseconds(20)).count());
        const int out = int(animationDuration(std::chrono::milliseconds(120)).count());
        // With both durations zero there is nothing to animate, and the key position below would
        // divide by zero. The scale is reset because a stopped run may have left it below 1.
        if (in + out == 0) {
            _scale = 1.0;
            update();
            return;
        }
        _press->setDuration(in + out);
        // The low point sits where the shrinking time ends: with 20 and 120 ms that is 20 / 140,
        // about 0.14 of the run. A click during a run starts again from full size.
        _press->setKeyValues({{0.0, 1.0}, {double(in) / (in + out), 0.5}, {1.0, 1.0}});
        _press->start();
    });
}

// The free space is rounded up to 23, which gives 41 by 22 for an icon height of 18.
QSize CopyIcon::sizeHint() const {
    // 22.5 of free space on the left of the icon.
    return {23 + iconHeight, iconHeight + 4};
}

// Draws everything itself without calling the base class, so no tool button frame appears. The
// centre stays fixed while the side follows the scale, from 18 down to 9, so the icon shrinks in
// place.
void CopyIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = iconHeight * _scale;
    const QPointF centre(22.5 + iconHeight / 2.0, height() / 2.0);
    const QRectF box(centre.x() - side / 2, centre.y() - side / 2, side, side);
    // The usual copy picture: a sheet behind another.
    const qreal s = side * 0.62;
    // The pen thins with the icon but never below 1: 1.8 at full size, and 1 instead of 0.9 at
    // half size.
    painter.setPen(QPen(palette().color(QPalette::ButtonText), std::max<qreal>(1, side / 10)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(box.left(), box.top(), s, s), 1.5, 1.5);
    // The front sheet is filled with the window colour to hide the lines of the sheet behind it.
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawRoundedRect(QRectF(box.right() - s, box.bottom() - s, s, s), 1.5, 1.5);
}

StaticTextMessage::StaticTextMessage(Kind kind, const QString& text, const icons::x16x16& icons,
                                     QWidget* parent)
    : QWidget(parent), _kind(kind),
      _picture(kind == Kind::error ? icons.messageAttention() : icons.messageInfo()),
      _label(new QLabel(text, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(_picture.svg(std::nullopt, BoxFit::contain, std::nullopt, std::nullopt, false, this), 0,
                      Qt::AlignHCenter);
    // Keeps markup in the message from being interpreted; it shows as typed.
    _label->setTextFormat(Qt::PlainText);
    _label->setAlignment(Qt::AlignCenter);
    _label->setWordWrap(true);
    column->addWidget(_label);
    // Makes the size hint the upper limit, so a layout does not stretch the message apart from its
    // icon.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
}

QString StaticTextMessage::text() const {
    return _label->text();
}

} // namespace talvano
