#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

namespace talvano {

class GlyphButton;

// Stands in for a route's page until that screen is built: shows the page's title, and,
// when it is given a way back, a bar in `barColor` with a back arrow, so that no route
// strands the user.
class RoutePlaceholderPage : public QWidget {
public:
    explicit RoutePlaceholderPage(const QString& title, QWidget* parent = nullptr);
    RoutePlaceholderPage(const QString& title, QColor barColor, std::function<void()> back,
                         QWidget* parent = nullptr);

    QString title() const { return _title.text(); }
    // The back arrow; none without a way back.
    QAbstractButton* backButton() const;

private:
    QLabel _title;
    GlyphButton* _back = nullptr;
};

} // namespace talvano
