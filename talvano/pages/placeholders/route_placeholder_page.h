#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

namespace talvano {

// Stands in for a route's page until that screen is built: shows the page's title.
class RoutePlaceholderPage : public QWidget {
public:
    RoutePlaceholderPage(const QString& title, QWidget* parent = nullptr);

    QString title() const { return _title.text(); }

private:
    QLabel _title;
};

} // namespace talvano
