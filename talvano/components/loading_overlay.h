#pragma once

#include "platform/async/timer.h"
#include "platform/async/timer_factory.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

class QLabel;

namespace talvano {

class CubeGridSpinner;

// The loading overlay of a window: a status text under a cube-grid spinner, or an error
// toast, over a black mask that takes every click and key while it shows and is never
// dismissed by a tap, and keeps the keyboard focus from the widgets beneath. It covers its window and follows
// its size. Nothing here blocks: showing returns at once, and the toast hides itself after toastDuration.
//
//   auto* overlay = new LoadingOverlay(window, timers);
//   overlay->showStatus(l10n.loading());
//   overlay->showError(message);   // replaces the status; gone after 4 s
class LoadingOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds toastDuration{4000};

    // timers must outlive the overlay (the instance's timer factory does).
    LoadingOverlay(QWidget* window, platform::TimerFactory& timers);
    ~LoadingOverlay() override;

    void showStatus(const QString& status);
    void showError(const QString& text);
    void dismiss();

    bool isShowingStatus() const { return isVisible() && _mode == Mode::status; }
    bool isShowingError() const { return isVisible() && _mode == Mode::error; }
    QString text() const;

signals:
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Backtab stay here: the widgets beneath are out of reach while it shows.
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    enum class Mode { status, error };
    void present(Mode mode, const QString& text);
    void fitToWindow();
    // Whether `widget` lies under the overlay in its window.
    bool isBeneath(const QWidget* widget) const;
    void onFocusChanged(QWidget* now);

    platform::TimerFactory& _timers;
    QWidget* _box;
    CubeGridSpinner* _spinner;
    QLabel* _errorMark;
    QLabel* _label;
    platform::Timer _toastTimer;
    // Where the focus goes once the overlay has gone: where it was, or where it was asked
    // for meanwhile.
    QPointer<QWidget> _focusAfterwards;
    QMetaObject::Connection _focusWatch;
    Mode _mode = Mode::status;
};

} // namespace talvano
