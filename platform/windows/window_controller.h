#pragma once

#include "platform/windows/window_event.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace platform {

// Control of one top-level window: frame, centring, title, visibility, focus, window
// states, close and close prevention, and the window's events as WindowEvent. Sizes and
// positions are logical pixels; `position` is the frame's top-left corner. The window
// must outlive the controller, or the controller's calls do nothing. UI thread only.
class WindowController : public QObject {
    Q_OBJECT
public:
    WindowController(QWidget& window, std::int64_t windowId, QObject* parent = nullptr);
    ~WindowController() override;

    std::int64_t windowId() const { return _windowId; }
    QWidget* window() const { return _window.data(); }

    void setFrame(const QRect& frame);
    QRect frame() const;
    void setSize(const QSize& size);
    QSize size() const;
    void setPosition(const QPoint& position);
    QPoint position() const;
    void setMinimumSize(const QSize& size);
    // Off: the window keeps its current size.
    void setResizable(bool resizable);
    bool isResizable() const { return _resizable; }
    // Centres the frame on the available area of the window's screen (the primary one
    // while the window has none).
    void center();
    void setTitle(const QString& title);
    QString title() const;

    void show();
    void hide();
    bool isVisible() const;
    // Raises the window and asks for the keyboard focus.
    void focus();
    bool isFocused() const;

    // Like the close button: reports WindowEvent::close and closes unless prevented.
    void close();
    void setPreventClose(bool prevent) { _preventClose = prevent; }
    bool isPreventClose() const { return _preventClose; }

    void minimize();
    void maximize();
    void unmaximize();
    // Back from minimised.
    void restore();
    void setFullScreen(bool on);
    bool isMinimized() const;
    bool isMaximized() const;
    bool isFullScreen() const;

signals:
    void windowEvent(platform::WindowEvent event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stateChanged(Qt::WindowStates before, Qt::WindowStates now);

    QPointer<QWidget> _window;
    std::int64_t _windowId;
    bool _preventClose = false;
    bool _resizable = true;
    QSize _minimumSize;
};

} // namespace platform
