/*
 * Paints a two-state toggle and stacks it under a small caption. The checked flag inherited from
 * QAbstractButton is its only state: a click flips it, and paintEvent derives the thumb's side and
 * the colours from it.
 */
#include "talvano/pages/app_bar/dnd_switch.h"

#include <QPainter>
#include <QVBoxLayout>

namespace talvano {

DndSwitch::DndSwitch(QColor onColor, QColor offThumb, QWidget* parent)
    : QAbstractButton(parent), _on(onColor), _offThumb(offThumb) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void DndSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track(4, 8, width() - 8, 14);
    QColor trackColor = isChecked() ? _on : QColor(0xFFFFFFFF);
    trackColor.setAlphaF(isChecked() ? 0.5f : 0.6f);
    p.setBrush(trackColor);
    p.drawRoundedRect(track, 7, 7);
    const qreal side = 20;
    // At a width of 46 the thumb starts at 46 - 20 - 1 = 25 when on and at 1 when off, leaving one
    // pixel free at either end.
    const qreal x = isChecked() ? width() - side - 1 : 1;
    p.setBrush(isChecked() ? _on : _offThumb);
    p.drawEllipse(QRectF(x, (height() - side) / 2, side, side));
}

DndBlock::DndBlock(QColor onColor, QColor offThumb, QWidget* parent)
    : QWidget(parent), _switch(onColor, offThumb) {
    _label.setText(QStringLiteral("DND"));
    _label.setAlignment(Qt::AlignHCenter);
    QFont font = _label.font();
    font.setPixelSize(11);
    font.setBold(true);
    _label.setFont(font);
    _label.setStyleSheet(QStringLiteral("color: white;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    // The layout makes both members children of this widget. They are destroyed before the QWidget
    // base, so they have left its child list by the time it deletes what remains there.
    layout->addWidget(&_label, 0, Qt::AlignHCenter);
    layout->addWidget(&_switch, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

} // namespace talvano
