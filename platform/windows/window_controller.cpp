/*
 * Steers one widget and reports what happens to it. Calls go straight to the widget; the signals
 * come from its Qt events, which eventFilter sees because the constructor installs this object as
 * a filter. A change made by the user and one made here are thus reported the same way. The size
 * methods share _resizable and _minimumSize, since fixing the size overwrites the widget's own
 * limits.
 */
#include "platform/windows/window_controller.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindowStateChangeEvent>

namespace platform {

WindowController::WindowController(QWidget& window, std::int64_t windowId, QObject* parent)
    : QObject(parent), _window(&window), _windowId(windowId), _minimumSize(window.minimumSize()) {
    window.installEventFilter(this);
}

WindowController::~WindowController() {
    if (_window) {
        _window->removeEventFilter(this);
    }
}

void WindowController::setFrame(const QRect& frame) {
    setPosition(frame.topLeft());
    setSize(frame.size());
}

// pos() counts the window's decorations and size() does not, so this is the frame's corner with
// the content's size, the same pair that setFrame takes.
QRect WindowController::frame() const {
    return QRect(position(), size());
}

void WindowController::setSize(const QSize& size) {
    if (!_window) {
        return;
    }
    // A fixed window has equal minimum and maximum, so resize would be held to the old size;
    // setFixedSize moves both limits.
    if (_resizable) {
        _window->resize(size);
    } else {
        _window->setFixedSize(size);
    }
}

QSize WindowController::size() const {
    return _window ? _window->size() : QSize();
}

void WindowController::setPosition(const QPoint& position) {
    if (_window) {
        _window->move(position);
    }
}

QPoint WindowController::position() const {
    return _window ? _window->pos() : QPoint();
}

void WindowController::setMinimumSize(const QSize& size) {
    // Kept even while the size is fixed; setResizable(true) applies it later.
    _minimumSize = size;
    if (_window && _resizable) {
        _window->setMinimumSize(size);
    }
}

void WindowController::setResizable(bool resizable) {
    if (!_window || resizable == _resizable) {
        return;
    }
    _resizable = resizable;
    // setFixedSize had replaced both limits, so both are put back. A maximum set elsewhere is not
    // kept.
    if (resizable) {
        _window->setMinimumSize(_minimumSize);
        _window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        _window->setFixedSize(_window->size());
    }
}

void WindowController::center() {
    if (!_window) {
        return;
    }
    QScreen* screen = _window->screen() ? _window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // The outer frame is centred, decorations included. An 800 x 600 frame on an available area of
    // 1920 x 1040 at (0, 0) goes to (560, 220).
    QRect frame = _window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    _window->move(frame.topLeft());
}

void WindowController::setTitle(const QString& title) {
    if (_window) {
        _window->setWindowTitle(title);
    }
}

QString WindowController::title() const {
    return _window ? _window->windowTitle() : QString();
}

void WindowController::show() {
    if (_window) {
        _window->show();
    }
}

void WindowController::hide() {
    if (_window) {
        _window->hide();
    }
}

bool WindowController::isVisible() const {
    return _window && _window->isVisible();
}

void WindowController::focus() {
    if (_window) {
        _window->raise();
        _window->activateWindow();
    }
}

bool WindowController::isFocused() const {
    return _window && _window->isActiveWindow();
}

void WindowController::close() {
    if (_window) {
        _window->close();
    }
}

void WindowController::minimize() {
    if (_window) {
        // The other state bits stay, so a maximised window is still maximised after restore().
        _window->setWindowState(_window->windowState() | Qt::WindowMinimized);
    }
}

void WindowController::maximize() {
    if (_window) {
        // With only the maximised bit added, a minimised window would stay out of sight.
        _window->setWindowState((_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    }
}

void WindowController::unmaximize() {
    if (_window) {
        _window->setWindowState(_window->windowState() & ~Qt::WindowMaximized);
    }
}

void WindowController::restore() {
    if (_window) {
        _window->setWindowState(_window->windowState() & ~Qt::WindowMinimized);
    }
}

void WindowController::setFullScreen(bool on) {
    if (_window) {
        const auto state = _window->windowState();
        _window->setWindowState(on ? state | Qt::WindowFullScreen : state & ~Qt::WindowFullScreen);
    }
}

bool WindowController::isMinimized() const {
    return _window && _window->isMinimized();
}

bool WindowController::isMaximized() const {
    return _window && _window->isMaximized();
}

bool WindowController::isFullScreen() const {
    return _window && _window->isFullScreen();
}

bool WindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _window) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Close:
        // Returning true keeps the event from the widget, and the ignored event makes
        // QWidget::close give up. Listeners are told all the same, so they can react to the
        // attempt.
        if (_preventClose) {
            event->ignore();
            emit windowEvent(WindowEvent::close);
            return true;
        }
        emit windowEvent(WindowEvent::close);
        return false;
    case QEvent::WindowActivate:
        emit windowEvent(WindowEvent::focus);
        break;
    case QEvent::WindowDeactivate:
        emit windowEvent(WindowEvent::blur);
        break;
    case QEvent::WindowStateChange:
        // The widget already has its new state here; the old one is only in the event.
        stateChanged(static_cast<QWindowStateChangeEvent*>(event)->oldState(), _window->windowState());
        break;
    case QEvent::Resize:
        emit windowEvent(WindowEvent::resize);
        break;
    case QEvent::Move:
        emit windowEvent(WindowEvent::move);
        break;
    case QEvent::Show:
        emit windowEvent(WindowEvent::show);
        break;
    case QEvent::Hide:
        emit windowEvent(WindowEvent::hide);
        break;
    default:
        break;
    }
    return false;
}

// Compares the states bit by bit, so one change can give several events, in the fixed order below.
// From minimised to maximised gives restore, then maximize; minimising a maximised window gives
// minimize alone, as the maximised bit stays.
void WindowController::stateChanged(Qt::WindowStates before, Qt::WindowStates now) {
    const auto gained = [&](Qt::WindowState s) { return !(before & s) && (now & s); };
    const auto lost = [&](Qt::WindowState s) { return (before & s) && !(now & s); };
    if (gained(Qt::WindowMinimized)) {
        emit windowEvent(WindowEvent::minimize);
    }
    if (lost(Qt::WindowMinimized)) {
        emit windowEvent(WindowEvent::restore);
    }
    if (gained(Qt::WindowMaximized)) {
        emit windowEvent(WindowEvent::maximize);
    }
    if (lost(Qt::WindowMaximized)) {
        emit windowEvent(WindowEvent::unmaximize);
    }
    if (gained(Qt::WindowFullScreen)) {
        emit windowEvent(WindowEvent::enterFullScreen);
    }
    if (lost(Qt::WindowFullScreen)) {
        emit windowEvent(WindowEvent::leaveFullScreen);
    }
}

} // namespace platform
