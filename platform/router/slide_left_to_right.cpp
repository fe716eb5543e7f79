/*
 * Moves two pages of a stacked widget side by side with a parallel pair of position animations.
 * The constructor places both pages and starts at once; the natural end and finish both go through
 * settle, which hides the page that left and runs the callback. Destroying the object earlier
 * stops the motion without settling.
 */
#include "platform/router/slide_left_to_right.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace platform {

namespace {

QPropertyAnimation* slide(QWidget& page, QPoint from, QPoint to, int ms) {
    auto* animation = new QPropertyAnimation(&page, "pos");
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(ms);
    // Placed at the start now, so the page is not painted at its old position first.
    page.move(from);
    return animation;
}

} // namespace

SlideLeftToRight::SlideLeftToRight(QStackedWidget& stack, QWidget& top, QWidget& below, Direction direction,
                                   std::chrono::milliseconds duration, std::function<void()> done)
    : _stack(&stack), _top(&top), _below(&below), _direction(direction), _done(std::move(done)) {
    stack.setCurrentWidget(direction == Direction::push ? &top : &below);
    const QRect area = stack.rect();
    top.setGeometry(area);
    below.setGeometry(area);
    // The stacked layout hides all but its current page; both take part in the slide.
    below.show();
    top.show();
    top.raise();

    const QPoint place(0, 0);
    // With a width of 800, a push moves `top` from -800 to 0 and `below` from 0 to -800.
    const QPoint left(-area.width(), 0);
    const int ms = static_cast<int>(duration.count());
    auto group = std::make_unique<QParallelAnimationGroup>();
    if (direction == Direction::push) {
        group->addAnimation(slide(top, left, place, ms));
        group->addAnimation(slide(below, place, left, ms));
    } else {
        group->addAnimation(slide(top, place, left, ms));
        group->addAnimation(slide(below, left, place, ms));
    }
    // The group is also the connection's context, so the connection ends with it.
    QObject::connect(group.get(), &QAbstractAnimation::finished, group.get(), [this] { settle(); });
    _animation = std::move(group);
    _animation->start();
}

SlideLeftToRight::~SlideLeftToRight() {
    if (_animation) {
        _animation->stop();
    }
}

bool SlideLeftToRight::isRunning() const {
    return _animation && _animation->state() == QAbstractAnimation::Running;
}

void SlideLeftToRight::finish() {
    if (isRunning()) {
        // Stopping before the end emits no finished signal, so settle has to be called by hand and
        // still runs once.
        _animation->stop();
        settle();
    }
}

void SlideLeftToRight::settle() {
    QWidget* hidden = _direction == Direction::push ? _below.data() : _top.data();
    QWidget* shown = _direction == Direction::push ? _top.data() : _below.data();
    if (hidden) {
        hidden->hide();
        // Back to the origin, so the page is in place if it is shown again.
        hidden->move(0, 0);
    }
    if (shown) {
        shown->move(0, 0);
    }
    if (auto done = std::move(_done)) {
        done();
    }
}

} // namespace platform
