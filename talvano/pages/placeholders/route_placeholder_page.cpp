#include "talvano/pages/placeholders/route_placeholder_page.h"

#include <QVBoxLayout>

namespace talvano {

RoutePlaceholderPage::RoutePlaceholderPage(const QString& title, QWidget* parent) : QWidget(parent) {
    _title.setText(title);
    _title.setTextFormat(Qt::PlainText);
    _title.setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&_title);
}

} // namespace talvano
