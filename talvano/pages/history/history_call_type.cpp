#include "talvano/pages/history/history_call_type.h"

#include "talvano/components/small_buttons.h"
#include "talvano/components/three_bounce.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/pages/history/history_entry.h"
#include "talvano/state/contact_search.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace talvano {

QWidget* historyMessage(platform::ProviderContainer& container, const QString& text, QWidget* parent) {
    const CallViewKit kit = callViewKit(container);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(new StaticTextMessage(StaticTextMessage::Kind::error, text, kit.icons.x16(), box), 0,
                      Qt::AlignCenter);
    return box;
}

HistoryCallType::HistoryCallType(platform::ProviderContainer& container, CallHistoryType type,
                                 QWidget* parent)
    : QWidget(parent), _container(container), _type(type), _controller(container.read(historyProvider, type)),
      _query(container.read(searchQueryProvider)) {
    setObjectName(QStringLiteral("historyCallType"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _content = new QWidget(_scroll);
    _content->setObjectName(QStringLiteral("historyRows"));
    _content->setStyleSheet(QStringLiteral("QWidget#historyRows { background: white; }"));
    _rows = new QVBoxLayout(_content);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    _rows->addStretch(1);
    _scroll->setWidget(_content);
    column->addWidget(_scroll);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { requestIfNeeded(); });
    connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { requestIfNeeded(); });
    _pagingWatch = _controller->pagingController.addListener(
        [this](const HistoryPagingState&, const HistoryPagingState& next) { sync(next); });
    _searchWatch = container.listen(searchQueryProvider, [this](const QString&, const QString& now) {
        _query = now;
        setFooter(_controller->pagingController.state());
    });
    sync(_controller->pagingController.state());
}

QString HistoryCallType::messageText() const {
    return _footerText;
}

bool HistoryCallType::isLoadingShown() const {
    return _footerLoading;
}

void HistoryCallType::scrollToEnd() {
    _scroll->verticalScrollBar()->setValue(_scroll->verticalScrollBar()->maximum());
    requestIfNeeded();
}

void HistoryCallType::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    requestIfNeeded();
}

void HistoryCallType::requestIfNeeded() {
    if (!isVisible()) {
        return;
    }
    const HistoryPagingState& s = _controller->pagingController.state();
    if (s.loading || s.error || s.isLastPage()) {
        return;
    }
    // Within three rows of the end, or nothing to scroll yet.
    const QScrollBar* bar = _scroll->verticalScrollBar();
    if (s.items.isEmpty() || bar->maximum() - bar->value() < 3 * 57) {
        _controller->pagingController.requestNextPage();
    }
}

void HistoryCallType::onToggle(const QString& id, bool open) {
    if (!open) {
        return; // closing keeps the expanded id
    }
    for (HistoryEntry* entry : _entries) {
        if (entry->entry().id != id && entry->isOpen()) {
            entry->setOpen(false);
        }
    }
    _expandedId = id;
}

void HistoryCallType::sync(const HistoryPagingState& state) {
    const bool extends = state.items.size() >= _entries.size() &&
                         std::equal(_entries.begin(), _entries.end(), state.items.begin(),
                                    [](HistoryEntry* shown, const pbxrest::CallHistory& item) {
                                        return shown->entry() == item;
                                    });
    if (!extends) {
        for (HistoryEntry* entry : _entries) {
            delete entry;
        }
        _entries.clear();
    }
    _content->setUpdatesEnabled(false);
    for (qsizetype i = _entries.size(); i < state.items.size(); ++i) {
        const auto& item = state.items[i];
        auto* entry = new HistoryEntry(
            _container, item, _query, _expandedId && *_expandedId == item.id,
            [this](const QString& id, bool open) { onToggle(id, open); }, _content);
        _rows->insertWidget(static_cast<int>(_entries.size()), entry);
        _entries << entry;
    }
    _content->setUpdatesEnabled(true);
    setFooter(state);
    if (state.isFresh()) {
        // Restarted while on screen: load again from the start.
        QTimer::singleShot(0, this, [this] { requestIfNeeded(); });
    }
}

void HistoryCallType::setFooter(const HistoryPagingState& state) {
    const auto texts = callViewKit(_container).texts;
    const HistoryDateTexts dates = _container.read(historyDateFormattedFilterProvider);
    QString text;
    bool loading = false;
    if (state.error) {
        text = texts->errorDataLoading();
    } else if (state.loading) {
        loading = true;
    } else if (state.isLastPage()) {
        if (state.items.isEmpty()) {
            text = _query.isEmpty() ? texts->historyNothingFoundInChosenDateRagne()
                                    : texts->historyNothingFoundForQuery(_query, dates.first, dates.second);
        } else {
            text = _query.isEmpty()
                       ? texts->historyNothingMoreFoundInChosenDateRange()
                       : texts->historyNothingMoreFoundForQuery(_query, dates.first, dates.second);
        }
    }
    if (_footer && text == _footerText && loading == _footerLoading) {
        return;
    }
    delete _footer;
    _footer = nullptr;
    _footerText = text;
    _footerLoading = loading;
    if (loading) {
        _footer = new QWidget(_content);
        auto* row = new QVBoxLayout(_footer);
        row->setContentsMargins(0, 12, 0, 12);
        auto* spinner = new ThreeBounce(callViewKit(_container).colors.primary(), _footer);
        spinner->setObjectName(QStringLiteral("historyLoading"));
        row->addWidget(spinner, 0, Qt::AlignCenter);
    } else if (!text.isEmpty()) {
        _footer = historyMessage(_container, text, _content);
        _footer->setObjectName(QStringLiteral("historyMessage"));
    } else {
        return;
    }
    _rows->insertWidget(static_cast<int>(_entries.size()), _footer);
}

} // namespace talvano
