#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "talvano/models/call_details.h"
#include "talvano/state/history_controller.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace talvano {

class HistoryEntry;

// A centred error-kind message of the history lists.
QWidget* historyMessage(platform::ProviderContainer& container, const QString& text, QWidget* parent);

// One tab's list: pages through its controller as the user scrolls; one entry open at a time.
class HistoryCallType : public QWidget {
    Q_OBJECT
public:
    HistoryCallType(platform::ProviderContainer& container, CallHistoryType type, QWidget* parent = nullptr);

    CallHistoryType type() const { return _type; }
    HistoryPagingController& pagingController() const { return _controller->pagingController; }
    QList<HistoryEntry*> entries() const { return _entries; }
    std::optional<QString> expandedId() const { return _expandedId; }
    // The text under the entries or in their place ("" when there is none); whether the
    // progress indicator shows.
    QString messageText() const;
    bool isLoadingShown() const;
    QScrollArea* scrollArea() const { return _scroll; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Rows from `from` on (and the footer) placed below the ones before; placing by hand
    // keeps an appended page from laying out every row above it again.
    void place(qsizetype from);
    // Only the rows in and near the viewport are shown, so a long list paints and polishes
    // no more than a screenful.
    void showVisibleRows();
    void sync(const HistoryPagingState& state);
    void setFooter(const HistoryPagingState& state);
    void requestIfNeeded();
    void onToggle(const QString& id, bool open);

    platform::ProviderContainer& _container;
    CallHistoryType _type;
    std::shared_ptr<HistoryController> _controller;
    std::optional<QString> _expandedId;
    QString _query;
    QScrollArea* _scroll;
    QWidget* _content;
    QList<HistoryEntry*> _entries;
    QList<int> _tops; // of each entry in the content
    int _contentHeight = 0;
    bool _syncing = false;
    qsizetype _shownFrom = 0;
    qsizetype _shownTo = 0; // entries [_shownFrom, _shownTo) are shown
    QWidget* _footer = nullptr;
    QString _footerText;
    bool _footerLoading = false;
    platform::Subscription _pagingWatch;
    platform::Subscription _searchWatch;
};

} // namespace talvano
