#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace talvano {

// A count badge over a child view: a square badge with corners of radius 5 holding the text in
// white, 8 points, bold. The position is the offset from the child's top and from its end
// (negative: beyond the end, the badge sticking out).
class NotificationBadge : public QWidget {
    Q_OBJECT
public:
    struct Position {
        int top = 0;
        int end = 0;
    };

    NotificationBadge(bool showBadge, const QString& text, QWidget* child, Position position, QColor color,
                      std::optional<QMargins> padding = std::nullopt, QWidget* parent = nullptr);

    void setShowBadge(bool show);
    void setText(const QString& text);
    bool isBadgeShown() const { return _shown; }
    QString text() const;
    QWidget* child() const { return _child; }
    QLabel* badge() const { return _badge; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* _child;
    QLabel* _badge;
    Position _position;
    bool _shown;
};

// Slides a badge that has just appeared down into `place`, from one badge height above it.
void slideBadgeIn(QWidget* badge, QPoint place);

// The unread-messages badge of a contact or group row: nothing (zero size) for 0, else the
// message icon in the alert red with the count over it. A tap calls the handler; without one
// the element takes no pointer input. `setBlink` fades it with the home screen's blink.
class MessagesDisplay : public QWidget {
    Q_OBJECT
public:
    explicit MessagesDisplay(int count = 0, std::function<void()> onTap = {}, QWidget* parent = nullptr);

    void setCount(int count);
    int count() const { return _count; }
    void setBlink(double value);
    NotificationBadge* notificationBadge() const { return _badge; }

    QSize sizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int _count = 0;
    std::function<void()> _onTap;
    NotificationBadge* _badge = nullptr;
    QWidget* _button = nullptr;
};

} // namespace talvano
