/*
 * Keeps a column of call tiles in step with the app state's list of active call ids, under a
 * header that folds the column away. The watch made in the constructor passes each list to
 * showCalls, which reuses tiles by id, rebuilds the layout around them and records the order in
 * _shown. Both the title and tiles() read _shown, so it has to be set before setExpanded writes
 * the header text.
 */
#include "talvano/pages/active_calls/active_calls_expansion_panel.h"

#include "parlokit/providers/call_providers.h"
#include "talvano/pages/active_calls/active_call_tile.h"
#include "talvano/pages/call_buttons/call_view_kit.h"

#include <QFrame>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvano {

ActiveCallsExpansionPanel::ActiveCallsExpansionPanel(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container), _header(new QToolButton(this)), _scroll(new QScrollArea(this)),
      _list(new QWidget(_scroll)), _rows(new QVBoxLayout(_list)) {
    const CallViewKit kit = callViewKit(container);
    setObjectName(QStringLiteral("activeCallsPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header->setObjectName(QStringLiteral("activeCallsHeader"));
    _header->setToolButtonStyle(Qt::ToolButtonTextOnly);
    _header->setAutoRaise(true);
    _header->setCursor(Qt::PointingHandCursor);
    _header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _header->setFixedHeight(32);
    _header->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; text-align: left; "
                                          "padding-left: 12px; }")
                               .arg(kit.colors.grey().name()));
    column->addWidget(_header);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    _scroll->setWidget(_list);
    column->addWidget(_scroll);
    column->addSpacing(10);
    connect(_header, &QToolButton::clicked, this, [this] { setExpanded(!_expanded); });
    _watch.watch(
        parlokit::appCallStateProvider, [](const parlokit::AppCallState& s) { return s.activeCalls; },
        [this](const QStringList& active) { showCalls(active); });
}

QString ActiveCallsExpansionPanel::title() const {
    return callViewKit(_container).texts->dialTotalCalls(_shown.size());
}

void ActiveCallsExpansionPanel::setExpanded(bool expanded) {
    _expanded = expanded;
    _scroll->setVisible(expanded);
    // The arrow points up while open, down while closed.
    _header->setText(title() + (expanded ? QStringLiteral("  \u25B4") : QStringLiteral("  \u25BE")));
}

QList<ActiveCallTile*> ActiveCallsExpansionPanel::tiles() const {
    QList<ActiveCallTile*> out;
    for (const QString& id : _shown) {
        // showCalls has made a tile for each id in _shown, so value() finds one here and does not
        // fall back to null.
        out << _tiles.value(id);
    }
    return out;
}

void ActiveCallsExpansionPanel::showCalls(const QStringList& active) {
    // Compared with the old _shown, before it is overwritten below. Going from no calls to one
    // reopens a panel the user had folded; going from one to two leaves it folded.
    const bool reappears = _shown.isEmpty() && !active.isEmpty();
    // Tiles of calls no longer active go first. Deleting a tile also takes its item out of the
    // layout, so the loop below does not meet a dead widget.
    for (auto it = _tiles.begin(); it != _tiles.end();) {
        if (!active.contains(it.key())) {
            delete it.value();
            it = _tiles.erase(it);
        } else {
            ++it;
        }
    }
    // Empties the layout to restore the order. Dividers are deleted with their items, while tiles
    // survive because _list still owns them and _tiles still points to them.
    while (QLayoutItem* item = _rows->takeAt(0)) {
        if (item->widget() && !qobject_cast<ActiveCallTile*>(item->widget())) {
            delete item->widget();
        }
        delete item;
    }
    const CallViewKit kit = callViewKit(_container);
    for (int i = 0; i < active.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame(_list);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(kit.colors.border().name()));
            _rows->addWidget(divider);
        }
        // A reference into the map: an unknown id inserts a null pointer, which the next lines
        // fill in place.
        ActiveCallTile*& tile = _tiles[active[i]];
        if (!tile) {
            tile = new ActiveCallTile(_container, active[i], _list);
        }
        _rows->addWidget(tile);
    }
    _shown = active;
    // A row counts 40 and a divider 1. Three calls give 3 * 40 + 2 = 122; five give 204, which is
    // cut to 200 and scrolls. The max keeps an empty list from yielding -1.
    const int listHeight = active.size() * 40 + std::max(0, int(active.size()) - 1);
    _scroll->setFixedHeight(std::min(listHeight, maxListHeight));
    // Without calls it keeps its place in the layout at no height.
    _header->setVisible(!active.isEmpty());
    if (active.isEmpty()) {
        _scroll->hide();
        setFixedHeight(0);
        return;
    }
    // The fixed height of 0 set both limits, so both have to be lifted before the panel can grow
    // again.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    // Called even if the folding does not change, because it also refreshes the count in the
    // header and shows the scroll area that was hidden while there were no calls.
    setExpanded(reappears ? true : _expanded);
}

} // namespace talvano
