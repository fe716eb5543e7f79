#include "talvano/components/card_shadow.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace talvano {

CardShadow::CardShadow(QWidget* card, qreal blurRadius, QPointF offset, QColor color, qreal cornerRadius)
    : QWidget(card->parentWidget()), _card(card), _blur(blurRadius), _offset(offset), _color(color),
      _corner(cornerRadius),
      _margin(
          static_cast<int>(std::ceil(blurRadius + std::max(std::abs(offset.x()), std::abs(offset.y()))))) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    card->installEventFilter(this);
    follow();
    setVisible(!card->isHidden());
}

bool CardShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _card) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ZOrderChange:
            follow();
            break;
        // The ToParent events come also while the parent is not shown yet: a card hidden
        // before its first show sends no Hide, and its shadow must not stay behind alone.
        case QEvent::ShowToParent:
        case QEvent::Show:
            follow();
            show();
            break;
        case QEvent::HideToParent:
        case QEvent::Hide:
            // Only when the card itself is hidden, not when its parent is.
            if (_card->isHidden()) {
                hide();
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CardShadow::follow() {
    if (!_card) {
        return;
    }
    const QRect place = _card->geometry().adjusted(-_margin, -_margin, _margin, _margin);
    if (geometry() != place) {
        setGeometry(place);
    }
    if (_image.isNull() || _image.size() != place.size() * devicePixelRatioF()) {
        _image = render(_card->size());
    }
    stackUnder(_card);
}

QImage CardShadow::render(QSize cardSize) const {
    const qreal ratio = devicePixelRatioF();
    QImage image((cardSize + QSize(2 * _margin, 2 * _margin)) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    if (cardSize.isEmpty()) {
        return image;
    }
    // Drawn once by the toolkit's own shadow effect, so it looks as the effect does.
    QGraphicsScene scene;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), cardSize), _corner, _corner);
    auto* item = scene.addPath(shape, Qt::NoPen, QBrush(Qt::white));
    auto* effect = new QGraphicsDropShadowEffect;
    effect->setBlurRadius(_blur);
    effect->setOffset(_offset);
    effect->setColor(_color);
    item->setGraphicsEffect(effect);
    const QRectF source(-_margin, -_margin, cardSize.width() + 2 * _margin, cardSize.height() + 2 * _margin);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(QPointF(0, 0), source.size()), source);
    return image;
}

void CardShadow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), _image);
}

} // namespace talvano
