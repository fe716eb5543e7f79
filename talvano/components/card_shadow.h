#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace talvano {

// A soft shadow under a card, drawn by a sibling that follows the card's place and visibility.
// The shadow is made once per card size and then only copied: a shadow effect on the card
// itself blurs the whole card again whenever anything inside it repaints.
class CardShadow : public QWidget {
    Q_OBJECT
public:
    CardShadow(QWidget* card, qreal blurRadius, QPointF offset, QColor color, qreal cornerRadius);

    QWidget* card() const { return _card; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    QImage render(QSize cardSize) const;

    QPointer<QWidget> _card;
    qreal _blur;
    QPointF _offset;
    QColor _color;
    qreal _corner;
    int _margin;
    QImage _image;
};

} // namespace talvano
