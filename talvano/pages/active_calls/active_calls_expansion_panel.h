#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

class QToolButton;
class QScrollArea;
class QVBoxLayout;

namespace talvano {

class ActiveCallTile;

// The collapsible list of active calls above the dial pane, in the order the calls became
// active; takes no space while there is none, and opens again each time calls reappear.
class ActiveCallsExpansionPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxListHeight = 200;

    explicit ActiveCallsExpansionPanel(platform::ProviderContainer& container, QWidget* parent = nullptr);

    QString title() const;
    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    QToolButton* header() const { return _header; }
    // The tiles in the order shown.
    QList<ActiveCallTile*> tiles() const;

private:
    void showCalls(const QStringList& active);

    platform::ProviderContainer& _container;
    QToolButton* _header;
    QScrollArea* _scroll;
    QWidget* _list;
    QVBoxLayout* _rows;
    QMap<QString, ActiveCallTile*> _tiles;
    QStringList _shown;
    bool _expanded = true;
    platform::ViewWatch _watch{this, _container};
};

} // namespace talvano
