/*
 * Builds an alert as a child widget that covers its window, with a card in the middle holding
 * whatever the caller supplied. The constructor assembles the card and leaves the dialog hidden;
 * open() lays it out, shows it and either plays the entrance or goes straight to the first text
 * field. During the entrance the real card is hidden and paintEvent() draws a scaled picture of
 * it, which the end of the animation swaps back for live widgets. The same layout step runs again
 * whenever the parent window is resized. close() is the single way out for the corner control's
 * default, for taps beside the card and for outside callers.
 */
#include "talvano/components/alert_dialog.h"

#include "talvano/components/animations.h"
#include "talvano/components/band_fill.h"
#include "talvano/styles/text_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace talvano {

namespace {
// Black at 138 of 255, so a little under half of the window's brightness still shows through.
const QColor dimColor(0, 0, 0, 138);
constexpr int sideMargin = 40;
constexpr int endMargin = 24;
constexpr int rowSpace = 20;
constexpr int pictureHeight = 75;
constexpr int titlePoints = 22;
constexpr int cardMaxWidth = 640;
} // namespace

QPushButton* dialogButton(const QColor& color, std::function<void()> action, const QString& label,
                          QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setFixedHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    // HexArgb keeps the colour's alpha in the style sheet. darker(115) divides the brightness by
    // 1.15 for the pressed state, so a value of 230 becomes 200.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 0; "
                       "padding: 0 16px; } QPushButton:pressed { background: %2; }")
            .arg(color.name(QColor::HexArgb), color.darker(115).name(QColor::HexArgb)));
    // The connection owns the action, so it lives exactly as long as the button. An empty action
    // is allowed and makes the press do nothing.
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
    return button;
}

// Any design other than korvel takes the second set of values, so a new design needs its own
// branch to look different.
AlertStyle AlertStyle::of(Design design) {
    AlertStyle style;
    style.design = design;
    if (design == Design::korvel) {
        style.titleColor = QColor::fromRgba(0xFF181818);
        style.titleFamily = availableFontFamily("Inter");
        style.titleWeight = 600;
        style.accent = QColor::fromRgba(0xFF0068B4);
        style.cancel = QColor::fromRgba(0xFFAAAAAA);
    } else {
        style.titleColor = Qt::black;
        style.titleFamily = availableFontFamily("HelveticaNeueCyr");
        style.titleWeight = 700;
        style.accent = QColor::fromRgba(0xFF527EDB);
        style.cancel = QColor::fromRgba(0xFF999999);
    }
    return style;
}

// Only onCloseControl is moved out of content here; the body still reads the other fields. The
// card must be initialized before the close control, which is created as its child.
AlertDialog::AlertDialog(QWidget* window, const AlertStyle& style, AlertContent content)
    : QWidget(window), _card(new QWidget(this)),
      _closeControl(new QPushButton(QStringLiteral("\u2715"), _card)),
      _onCloseControl(std::move(content.onCloseControl)), _entrance(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("alertDialog"));
    setFocusPolicy(Qt::StrongFocus);
    _card->setObjectName(QStringLiteral("alertCard"));

    auto* layout = new QVBoxLayout(_card);
    layout->setContentsMargins(rowSpace, 32, rowSpace, rowSpace);
    layout->setSpacing(12);
    if (content.picture) {
        auto* picture = new QLabel(_card);
        picture->setObjectName(QStringLiteral("alertPicture"));
        picture->setPixmap(content.picture->pixmap(std::nullopt, BoxFit::contain, std::nullopt, pictureHeight,
                                                   false, devicePixelRatioF()));
        picture->setAlignment(Qt::AlignCenter);
        layout->addWidget(picture);
    }
    auto* title = new QLabel(content.title.value_or(QString()), _card);
    title->setObjectName(QStringLiteral("alertTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont(style.titleFamily);
    titleFont.setPointSizeF(titlePoints);
    titleFont.setWeight(static_cast<QFont::Weight>(style.titleWeight));
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.88);
    title->setFont(titleFont);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, style.titleColor);
    title->setPalette(titlePalette);
    layout->addWidget(title);
    if (content.text) {
        auto* text = new QLabel(*content.text, _card);
        text->setObjectName(QStringLiteral("alertText"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        text->setPalette(palette);
        layout->addWidget(text);
    }
    if (content.content) {
        content.content->setParent(_card);
        layout->addWidget(content.content, 0, Qt::AlignHCenter);
    }
    if (!content.buttons.empty()) {
        auto* row = new QHBoxLayout();
        // The layout already puts 12 between its items, so the 8 added here brings the gap above
        // the buttons to 20.
        row->setContentsMargins(0, rowSpace - 12, 0, 0);
        row->setSpacing(4); // a gap of 2 on either side of each button
        for (QPushButton* button : content.buttons) {
            button->setParent(_card);
            row->addWidget(button, 1);
        }
        layout->addLayout(row);
    }

    _closeControl->setObjectName(QStringLiteral("alertClose"));
    _closeControl->setFlat(true);
    _closeControl->setFixedSize(28, 28);
    _closeControl->setCursor(Qt::PointingHandCursor);
    _closeControl->setStyleSheet(
        QStringLiteral("QPushButton { border: none; color: #555555; font-size: 16px; }"));
    connect(_closeControl, &QPushButton::clicked, this, [this] {
        if (_onCloseControl) {
            _onCloseControl();
        } else {
            close();
        }
    });

    _entrance->setStartValue(0.0);
    _entrance->setEndValue(1.0);
    _entrance->setDuration(entranceMs);
    connect(_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Still during the first half, then 1.2 down to 1.0.
        const qreal t = value.toReal();
        // With t at 0.75, 150 ms in, this gives 1.2 - 0.2 * 0.5 = 1.1.
        _scale = t < 0.5 ? 1.2 : 1.2 - 0.2 * ((t - 0.5) / 0.5);
        update();
    });
    // Reached only when the animation runs to its end, not when close() stops it partway. The card
    // is shown before the focus moves, since a hidden field cannot hold the keyboard focus.
    connect(_entrance, &QVariantAnimation::finished, this, [this] {
        _scale = 1.0;
        _cardPicture = QPixmap();
        _card->show();
        focusFirstField();
        update();
    });
    if (window) {
        window->installEventFilter(this);
    }
    hide();
}

// place() comes first so that the grabbed picture has the card's final size. Taking the focus
// draws keys away from the window behind, even when the card has no text field.
void AlertDialog::open() {
    place();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    if (animationDuration(std::chrono::milliseconds(entranceMs)).count() > 0) {
        _cardPicture = _card->grab();
        _card->hide();
        _entrance->start();
    } else {
        focusFirstField();
    }
}

void AlertDialog::focusFirstField() {
    // Typing goes into the content's first text field without a click into it.
    for (QLineEdit* field : _card->findChildren<QLineEdit*>()) {
        // isVisibleTo() ignores whether the card itself is showing and skips only fields hidden
        // inside it.
        if (field->isVisibleTo(_card) && field->isEnabled() && !field->isReadOnly() &&
            field->focusPolicy() != Qt::NoFocus) {
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// QWidget::close() is not virtual, so a call through a QWidget pointer does not come here.
void AlertDialog::close() {
    if (_closed) {
        return;
    }
    // Set before the signal, so a closed() handler that calls close() again returns at once.
    _closed = true;
    _entrance->stop();
    hide();
    emit closed();
    // Deferred because close() may be running inside a click handler of one of the card's own
    // buttons.
    deleteLater();
}

// In a window 800 wide the card gets 640 and starts at x 80; at 500 wide it gets 420 and starts at
// 40. The lower bounds of 0 keep tiny windows from producing negative sizes.
void AlertDialog::place() {
    if (const auto* window = parentWidget()) {
        setGeometry(window->rect());
    }
    const int available = std::max(0, width() - 2 * sideMargin);
    const int cardWidth = std::min(cardMaxWidth, available);
    _card->setFixedWidth(cardWidth);
    const int maxHeight = std::max(0, height() - 2 * endMargin);
    // heightForWidth() counts the lines the labels wrap to at this width; a result of 0 or less
    // falls back to the size hint.
    const int cardHeight = std::min(maxHeight, _card->layout()->heightForWidth(cardWidth) > 0
                                                   ? _card->layout()->heightForWidth(cardWidth)
                                                   : _card->sizeHint().height());
    _card->setFixedHeight(cardHeight);
    _card->move((width() - cardWidth) / 2, (height() - cardHeight) / 2);
    _closeControl->move(cardWidth - _closeControl->width() - 6, 6);
    // The control is outside the layout and was created before its siblings, which would otherwise
    // lie on top of it.
    _closeControl->raise();
}

bool AlertDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    // The event is only observed, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void AlertDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillInBands(painter, rect(), dimColor);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = _card->geometry();
    // Moving the origin to the card's centre and back makes it grow around its middle: a card from
    // 80 to 720 spans 16 to 784 at scale 1.2. The dimming is painted earlier, so it stays
    // unscaled.
    painter.translate(card.center());
    painter.scale(_scale, _scale);
    painter.translate(-card.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(card, cornerRadius, cornerRadius);
    if (!_cardPicture.isNull()) {
        painter.drawPixmap(card.topLeft(), _cardPicture);
    }
}

void AlertDialog::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Presses on bare parts of the card also arrive here, passed up by the plain widget, so the
    // position has to be checked.
    if (!_card->geometry().contains(event->position().toPoint())) {
        close(); // a tap beside the dialog closes it without running any action
    }
}

// Keys that a focused field leaves unhandled, such as Escape, bubble up and end here too, without
// closing the dialog.
void AlertDialog::keyPressEvent(QKeyEvent* event) {
    event->accept(); // the window behind takes no keys while the alert shows
}

} // namespace talvano
