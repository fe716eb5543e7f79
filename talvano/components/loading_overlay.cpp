#include "talvano/components/loading_overlay.h"

#include "talvano/components/band_fill.h"
#include "talvano/components/cube_grid_spinner.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace talvano {

namespace {
const QColor maskColor(0, 0, 0, 128);
const QColor boxColor(0, 0, 0); // opaque: the page must not show through the text
constexpr int boxMaxWidth = 320;
} // namespace

LoadingOverlay::LoadingOverlay(QWidget* window, platform::TimerFactory& timers)
    : QWidget(window), _timers(timers), _box(new QWidget(this)),
      _spinner(new CubeGridSpinner(Qt::white, 40, _box)), _errorMark(new QLabel(_box)),
      _label(new QLabel(_box)) {
    setObjectName(QStringLiteral("loadingOverlay"));
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    _box->setObjectName(QStringLiteral("loadingBox"));
    _box->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(_box);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(_spinner, 0, Qt::AlignHCenter);
    _errorMark->setText(QStringLiteral("\u2715"));
    _errorMark->setAlignment(Qt::AlignCenter);
    QFont mark = _errorMark->font();
    mark.setPixelSize(32);
    _errorMark->setFont(mark);
    _errorMark->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(_errorMark, 0, Qt::AlignHCenter);
    // Messages come from outside (server answers) as well: never rich text.
    _label->setTextFormat(Qt::PlainText);
    _label->setWordWrap(true);
    _label->setAlignment(Qt::AlignCenter);
    _label->setStyleSheet(QStringLiteral("color: white;"));
    QFont font = _label->font();
    font.setPixelSize(14);
    _label->setFont(font);
    layout->addWidget(_label);
    if (window) {
        window->installEventFilter(this);
    }
    _focusWatch = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { onFocusChanged(now); });
    hide();
}

// The window's teardown moves the focus while this part of the object is already gone.
LoadingOverlay::~LoadingOverlay() { disconnect(_focusWatch); }

void LoadingOverlay::showStatus(const QString& status) {
    _toastTimer.cancel();
    present(Mode::status, status);
}

void LoadingOverlay::showError(const QString& text) {
    present(Mode::error, text);
    _toastTimer = _timers.oneShot(toastDuration, [this] { dismiss(); });
}

void LoadingOverlay::dismiss() {
    _toastTimer.cancel();
    if (!isVisible()) {
        return;
    }
    const bool hadFocus = hasFocus();
    hide();
    if (hadFocus && _focusAfterwards && _focusAfterwards->isVisible() && _focusAfterwards->isEnabled()) {
        _focusAfterwards->setFocus(Qt::OtherFocusReason);
    }
    _focusAfterwards.clear();
    emit dismissed();
}

QString LoadingOverlay::text() const {
    return _label->text();
}

void LoadingOverlay::present(Mode mode, const QString& text) {
    _mode = mode;
    _spinner->setVisible(mode == Mode::status);
    _errorMark->setVisible(mode == Mode::error);
    _label->setText(text);
    _label->setVisible(!text.isEmpty());
    fitToWindow();
    if (!isVisible()) {
        QWidget* focused = QApplication::focusWidget();
        _focusAfterwards = focused && focused != this && isBeneath(focused) ? focused : nullptr;
    }
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

bool LoadingOverlay::isBeneath(const QWidget* widget) const {
    const QWidget* window = parentWidget();
    if (!window || !widget) {
        return false;
    }
    // The child of the window that holds the widget; other windows are not beneath.
    const QWidget* top = widget;
    while (top && top->parentWidget() != window) {
        if (top->isWindow()) {
            return false;
        }
        top = top->parentWidget();
    }
    if (!top || top == this) {
        return false;
    }
    // Siblings are stacked in the order of the window's children; raise() puts one last.
    const QObjectList& stacked = window->children();
    return stacked.indexOf(top) < stacked.indexOf(this);
}

void LoadingOverlay::onFocusChanged(QWidget* now) {
    if (isVisible() && now && now != this && isBeneath(now)) {
        // Asked for while the overlay shows: that widget gets the focus once it goes.
        _focusAfterwards = now;
        setFocus(Qt::OtherFocusReason);
    }
}

bool LoadingOverlay::focusNextPrevChild(bool next) {
    if (isVisible()) {
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void LoadingOverlay::fitToWindow() {
    if (const auto* window = parentWidget()) {
        setGeometry(window->rect());
    }
    const int width = std::min(boxMaxWidth, std::max(0, this->width() - 40));
    _label->setMaximumWidth(width - 40);
    _box->setMaximumWidth(width);
    _box->adjustSize();
    _box->move((this->width() - _box->width()) / 2, (this->height() - _box->height()) / 2);
}

bool LoadingOverlay::eventFilter(QObject* watched, QEvent* event) {
    // A hidden overlay is fitted when it is shown: the window's first layouts at start cost
    // no text layout of the box.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden()) {
        fitToWindow();
    }
    return QWidget::eventFilter(watched, event);
}

void LoadingOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillInBands(painter, rect(), maskColor);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(boxColor);
    painter.drawRoundedRect(_box->geometry(), 5, 5);
}

void LoadingOverlay::keyPressEvent(QKeyEvent* event) {
    event->accept(); // no interaction with the window while it shows
}

void LoadingOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept(); // and no dismissal by a tap
}

} // namespace talvano
