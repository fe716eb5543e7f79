#pragma once

#include <QAbstractAnimation>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// The sliding change between two pages of one stacked widget. Pushing: the entering page
// comes in from one page width to the left while the page below moves one width to the
// left. Popping runs both in reverse. When it ends (or finish() cuts it short) only the
// top page is shown, at its place.
class SlideLeftToRight {
public:
    enum class Direction { push, pop };

    // `top` is the page over `below`; both are pages of `stack`. Afterwards the
    // stack shows `top` for a push and `below` for a pop; `done` runs once at the end
    // and must not destroy this object.
    SlideLeftToRight(QStackedWidget& stack, QWidget& top, QWidget& below, Direction direction,
                     std::chrono::milliseconds duration, std::function<void()> done);
    ~SlideLeftToRight();
    SlideLeftToRight(const SlideLeftToRight&) = delete;
    SlideLeftToRight& operator=(const SlideLeftToRight&) = delete;

    bool isRunning() const;
    // Jumps to the end state at once.
    void finish();

private:
    void settle();

    QPointer<QStackedWidget> _stack;
    QPointer<QWidget> _top;
    QPointer<QWidget> _below;
    Direction _direction;
    std::unique_ptr<QAbstractAnimation> _animation;
    std::function<void()> _done;
};

} // namespace platform
