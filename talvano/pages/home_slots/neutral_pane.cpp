/*
 * Paints one home-screen pane as a coloured field with a centred label and a bottom line. Colours
 * are taken from the design once, at construction, while the text is looked up again through
 * retranslate() at each language change. The size hint depends on the kind of pane.
 */
#include "talvano/pages/home_slots/neutral_pane.h"

#include "talvano/styles/palette.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace talvano {

NeutralPane::NeutralPane(HomePane pane, std::shared_ptr<const TalvanoLocalizations> texts, Design design,
                         QWidget* parent)
    : QWidget(parent), _pane(pane), _texts(std::move(texts)) {
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, palette::lightBackground.colorFor(design));
    colours.setColor(QPalette::WindowText, palette::grey.colorFor(design));
    setPalette(colours);
    _line = palette::border.colorFor(design);
    _name.setTextFormat(Qt::PlainText);
    _name.setAlignment(Qt::AlignCenter);
    _name.setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    // The label is a member, yet the layout makes this widget its parent. Members are destroyed
    // before the QWidget base deletes its children, so the label is gone from that list by then.
    layout->addWidget(&_name);
    retranslate();
}

QSize NeutralPane::sizeHint() const {
    switch (_pane) {
    case HomePane::operatorControl:
    case HomePane::campaignPanel:
        return {425, 60};
    case HomePane::searchNumber:
    case HomePane::activeCalls:
        return {425, 40};
    case HomePane::contacts:
    case HomePane::history:
    case HomePane::dialer:
        // These three share the tallest hint, 425 x 120, returned below.
        break;
    }
    return {425, 120};
}

void NeutralPane::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void NeutralPane::paintEvent(QPaintEvent*) {
    // A line at the bottom keeps neighbouring panes apart.
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), _line);
}

void NeutralPane::retranslate() {
    _name.setText(homePaneName(_pane, *_texts));
}

} // namespace talvano
