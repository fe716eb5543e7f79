/*
 * Lays the page out as a column: an optional bar with a back arrow on top, and the centred title
 * filling the rest. The short constructor delegates with an empty callback, and that callback
 * alone decides whether the bar exists. A click on the arrow runs the callback, so where "back"
 * leads is up to the caller.
 */
#include "talvano/pages/placeholders/route_placeholder_page.h"

#include "talvano/pages/app_bar/glyph_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvano {

RoutePlaceholderPage::RoutePlaceholderPage(const QString& title, QWidget* parent)
    : RoutePlaceholderPage(title, QColor(), {}, parent) {}

RoutePlaceholderPage::RoutePlaceholderPage(const QString& title, QColor barColor, std::function<void()> back,
                                           QWidget* parent)
    : QWidget(parent) {
    _title.setText(title);
    _title.setTextFormat(Qt::PlainText);
    _title.setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (back) {
        auto* bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("placeholderBar"));
        bar->setAutoFillBackground(true);
        QPalette colours = bar->palette();
        colours.setColor(QPalette::Window, barColor);
        bar->setPalette(colours);
        bar->setFixedHeight(56);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(8, 0, 8, 0);
        _back = new GlyphButton(Glyph::arrowLeft, Qt::white, 40, bar);
        _back->setObjectName(QStringLiteral("placeholderBack"));
        _back->setCursor(Qt::PointingHandCursor);
        connect(_back, &QAbstractButton::clicked, this, [back = std::move(back)] { back(); });
        row->addWidget(_back);
        row->addStretch();
        layout->addWidget(bar);
    }
    // The layout makes this widget the label's parent although the label is a member. That works
    // because members are destroyed before the QWidget base deletes its children, and the label
    // then takes itself off the child list.
    layout->addWidget(&_title, 1);
}

QAbstractButton* RoutePlaceholderPage::backButton() const {
    return _back;
}

} // namespace talvano
