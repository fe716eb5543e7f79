/*
 * Shows the codecs as a list of rows that can be ticked and reordered, with a button that resets
 * the list after a confirmation. Rows hold no state of their own worth keeping: a tick or a drop
 * goes to the notifier of appCodecsProvider, and the watched list comes back through rebuild,
 * which makes new rows. A drag runs from the handle's event filter through startDrag, dragTo and
 * drop, with points in the list's coordinates. Since a change can delete the row whose event is
 * still running, those calls are put off to the event loop.
 */
#include "talvano/pages/settings/codecs.h"

#include "talvano/components/simple_alert.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/models/app_codec.h"
#include "talvano/state/app_codecs_notifier.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/localizations_provider.h"

#include "platform/async/spawn.h"

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace talvano {

DraggableCodec::DraggableCodec(platform::ProviderContainer& container, CodecListEntry codec, bool dragged,
                               int index, DraggableCodecs* list, QWidget* parent)
    : QWidget(parent), _codec(std::move(codec)), _index(index), _list(list), _check(new QCheckBox(this)),
      _handle(new QLabel(this)) {
    // The name picks the style rule below, and a plain QWidget paints a style sheet background
    // only with WA_StyledBackground. The white fill keeps the rows underneath from showing through
    // the dragged copy.
    setObjectName(dragged ? QStringLiteral("draggedCodec") : QStringLiteral("codecRow"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#codecRow, #draggedCodec { background: white; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    _check->setObjectName(QStringLiteral("codecEnabled"));
    // A priority of 0 stands for a disabled codec; any other value shows as ticked.
    _check->setChecked(_codec.codec.prio != 0);
    _check->setCursor(Qt::PointingHandCursor);
    row->addWidget(_check);
    auto* name = new QLabel(getCodecName(_codec.codec.id), this);
    name->setObjectName(QStringLiteral("codecName"));
    name->setTextFormat(Qt::PlainText);
    row->addWidget(name, 1);
    _handle->setObjectName(QStringLiteral("codecHandle"));
    _handle->setPixmap(installedIcons(container)->x16().sort().pixmap(std::nullopt, BoxFit::contain, 16, 16));
    _handle->setFixedSize(16, 16);
    _handle->setCursor(dragged ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    row->addWidget(_handle);
    // The copy is only a picture of the row: it returns before the checkbox is connected and the
    // filter installed, so it can neither change the codec nor start a drag.
    if (dragged) {
        setCursor(Qt::ClosedHandCursor);
        _check->setEnabled(false);
        return;
    }
    platform::ProviderContainer* c = &container;
    // The key is copied into the handlers because the row, and _codec with it, may be gone when
    // the timer fires.
    const platform::StoreKey key = _codec.key;
    connect(_check, &QCheckBox::clicked, this, [c, key](bool checked) {
        // Later: the list is redrawn from the change, which replaces this row.
        QTimer::singleShot(0, [c, key, checked] { c->notifier(appCodecsProvider).setEnabled(key, checked); });
    });
    // Only the handle is filtered, so a press on the name or the checkbox never starts a drag.
    _handle->installEventFilter(this);
}

// Turns the handle's left button events into drag steps of the list. Qt keeps sending moves and
// the release to the widget that took the press, so the handle sees the whole gesture even while
// the pointer is over other rows. Handled events return true and go no further; the rest take the
// default path.
bool DraggableCodec::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool mouseEvent =
        type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (watched == _handle && _list && mouseEvent) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // mapTo needs _list to be an ancestor of the handle, which holds because rebuild makes the
        // list the parent of its rows.
        const auto at = [this, mouse] { return _handle->mapTo(_list, mouse->position().toPoint()); };
        switch (type) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                _list->startDrag(_index, at());
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (mouse->buttons() & Qt::LeftButton) {
                _list->dragTo(at());
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (mouse->button() == Qt::LeftButton) {
                // The point is worked out now, since the event is gone by the time the timer runs.
                // The list is the timer's context, so the drop is dropped too if the list is
                // destroyed first.
                const QPoint point = at();
                DraggableCodecs* list = _list;
                // Later: the drop redraws the list and deletes this row.
                QTimer::singleShot(0, list, [list, point] { list->drop(point); });
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

DraggableCodecs::DraggableCodecs(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container), _watch(this, container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _rowsLayout = new QVBoxLayout;
    _rowsLayout->setSpacing(0);
    column->addLayout(_rowsLayout);
    column->addSpacing(15);
    _warning = new QLabel(container.read(localizationsProvider)->codecsSettingsNoSelected(), this);
    _warning->setObjectName(QStringLiteral("codecsWarning"));
    _warning->setAlignment(Qt::AlignHCenter);
    _warning->setWordWrap(true);
    _warning->setStyleSheet(QStringLiteral("color: #F86167;"));
    column->addWidget(_warning);
    column->addStretch(1);
    // Started last, because rebuild uses both the rows' layout and the warning.
    _watch.watch(appCodecsProvider, [this](const std::vector<CodecListEntry>& list) { rebuild(list); });
}

void DraggableCodecs::rebuild(const std::vector<CodecListEntry>& list) {
    // A list change during a drag ends the drag: the copy goes, and with the index at -1 a later
    // drop does nothing. Deleting a null copy is harmless, and the QPointer clears itself.
    delete _copy.data();
    _draggedIndex = -1;
    for (DraggableCodec* row : _rows) {
        // Hidden at once so that old and new rows are not laid out together until the deferred
        // deletion runs.
        row->hide();
        row->deleteLater();
    }
    _rows.clear();
    bool anyEnabled = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto* row = new DraggableCodec(_container, list[i], false, static_cast<int>(i), this, this);
        _rowsLayout->addWidget(row);
        _rows.push_back(row);
        anyEnabled = anyEnabled || list[i].codec.prio != 0;
    }
    // An empty list also leaves anyEnabled false and shows the warning.
    _warning->setVisible(!anyEnabled);
}

void DraggableCodecs::startDrag(int index, QPoint at) {
    if (index < 0 || index >= static_cast<int>(_rows.size())) {
        return;
    }
    delete _copy.data();
    _draggedIndex = index;
    DraggableCodec* source = _rows[static_cast<std::size_t>(index)];
    // The distance from the row's top to the pointer, so the copy does not jump on the first move.
    // A row at y 80 pressed at 92 gives 12; with the pointer at 140 the copy's top is at 128.
    _grabOffset = at.y() - source->y();
    // The copy is a child of the list but in no layout, so its geometry can be set freely; the
    // source row stays in place and keeps its slot.
    _copy = new DraggableCodec(_container, source->codec(), true, index, nullptr, this);
    _copy->setGeometry(source->geometry());
    auto* shadow = new QGraphicsDropShadowEffect(_copy);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 90));
    _copy->setGraphicsEffect(shadow);
    _copy->show();
    _copy->raise();
}

void DraggableCodecs::dragTo(QPoint at) {
    if (_copy) {
        // Only y follows the pointer; x stays, so the copy moves straight up and down.
        _copy->move(_copy->x(), at.y() - _grabOffset);
    }
}

// Compares the pointer, not the copy's edge, with the row middles, and counts the dragged row too
// as it is still in place. Three rows of 40 pixels from y 0 have middles 19, 59 and 99: y 10 gives
// 0, y 70 gives 2 and y 200 gives 3, the slot after the last row.
int DraggableCodecs::dropIndex(int y) const {
    int index = 0;
    for (const DraggableCodec* row : _rows) {
        if (row->geometry().center().y() < y) {
            ++index;
        }
    }
    return index;
}

void DraggableCodecs::drop(QPoint at) {
    if (_draggedIndex < 0) {
        return;
    }
    // The index is taken and cleared before move, whose list change may run rebuild. The target
    // slot is computed as an argument, while the old rows are still there to measure.
    const int from = _draggedIndex;
    _draggedIndex = -1;
    delete _copy.data();
    _container.notifier(appCodecsProvider).move(from, dropIndex(at.y()));
}

Codecs::Codecs(platform::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    const auto texts = container.read(localizationsProvider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 16);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // No parent is given, as setWidget hands the list to the scroll area.
    _list = new DraggableCodecs(container);
    scroll->setWidget(_list);
    column->addWidget(scroll, 1);
    _default = new QPushButton(texts->defaultString(), this);
    _default->setObjectName(QStringLiteral("codecsDefault"));
    _default->setCursor(Qt::PointingHandCursor);
    _default->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid #0068B4; color: #0068B4; background: white; padding: 8px 24px; }"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(_default);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    platform::ProviderContainer* c = &container;
    connect(_default, &QPushButton::clicked, this, [this, c] {
        const auto texts = c->read(localizationsProvider);
        const auto icons = installedIcons(*c);
        SimpleAlertOptions options;
        options.cancelButton = true;
        // Runs only on confirmation and holds the container alone, so it does not depend on this
        // page.
        options.onOk = [c] {
            platform::spawn(c->notifier(appCodecsProvider).loadDefaultCodecs(), c->logger(),
                            QStringLiteral("default codecs"));
        };
        simpleAlert(window(), AlertKit{texts.get(), &icons->x16(), AlertStyle::of(Design::korvel)},
                    AlertType::info, std::nullopt, texts->codecsSettingsReset(), std::move(options));
    });
}

} // namespace talvano
