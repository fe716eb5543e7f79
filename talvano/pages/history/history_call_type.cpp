#include "talvano/pages/history/history_call_type.h"

#include "talvano/components/small_buttons.h"
#include "talvano/components/three_bounce.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/pages/history/history_entry.h"
#include "talvano/state/contact_search.h"

#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace talvano {

QWidget* historyMessage(platform::ProviderContainer& container, const QString& text, QWidget* parent) {
    const CallViewKit kit = callViewKit(container);
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    auto* message = new StaticTextMessage(StaticTextMessage::Kind::error, text, kit.icons.x16(), box);
    // The list's column gives a wrapped message no height of its own: it takes the list's
    // width and the height of its lines there.
    message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    int labelHeight = 0;
    for (auto* label : message->findChildren<QLabel*>()) {
        labelHeight = std::max(labelHeight, label->heightForWidth(360));
    }
    message->setMinimumHeight(16 + 10 + labelHeight);
    column->addWidget(message);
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
    _content->installEventFilter(this);
    _scroll->viewport()->installEventFilter(this);
    _scroll->setWidget(_content);
    column->addWidget(_scroll);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        showVisibleRows();
        requestIfNeeded();
    });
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

void HistoryCallType::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    requestIfNeeded();
}

bool HistoryCallType::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _content && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width()) {
            place(0);
        }
    } else if (watched == _scroll->viewport() && event->type() == QEvent::Resize) {
        showVisibleRows();
        // A taller window may show the end of what has come.
        requestIfNeeded();
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryCallType::place(qsizetype from) {
    const int width = _content->width();
    // Rows not placed yet have no top to continue from: they are placed too.
    from = std::clamp<qsizetype>(from, 0, std::min(_entries.size(), _tops.size()));
    _tops.resize(_entries.size());
    int y = from == 0 ? 0 : _tops[from - 1] + _entries[from - 1]->height();
    for (qsizetype i = from; i < _entries.size(); ++i) {
        HistoryEntry* entry = _entries[i];
        _tops[i] = y;
        entry->setGeometry(0, y, width, entry->height());
        y += entry->height();
    }
    if (_footer) {
        const int height = std::max(_footer->minimumHeight(), _footer->sizeHint().height());
        _footer->setGeometry(0, y, width, height);
        _footer->show();
        y += height;
    }
    _content->setMinimumHeight(y);
    _contentHeight = y;
    showVisibleRows();
}

void HistoryCallType::showVisibleRows() {
    // A screenful above and below the viewport shows too, so scrolling finds rows ready.
    const int span = std::max(_scroll->viewport()->height(), 1);
    const int top = _scroll->verticalScrollBar()->value() - span;
    const int bottom = _scroll->verticalScrollBar()->value() + 2 * span;
    // The first row ending below `top`, and the first one starting at or below `bottom`.
    qsizetype from = 0;
    qsizetype to = 0;
    if (!_entries.isEmpty()) {
        const auto last = _entries.size() - 1;
        from = std::upper_bound(_tops.begin(), _tops.end(), top) - _tops.begin();
        from = from > 0 && _tops[from - 1] + _entries[from - 1]->height() > top ? from - 1 : from;
        from = std::min(from, last + 1);
        to = std::lower_bound(_tops.begin(), _tops.end(), bottom) - _tops.begin();
        to = std::max(to, from);
    }
    for (qsizetype i = _shownFrom; i < std::min(_shownTo, _entries.size()); ++i) {
        if (i < from || i >= to) {
            _entries[i]->hide();
        }
    }
    for (qsizetype i = from; i < to; ++i) {
        _entries[i]->show();
    }
    _shownFrom = from;
    _shownTo = to;
}

void HistoryCallType::requestIfNeeded() {
    // While rows are being added the heights are not yet placed; the end of sync() asks again.
    if (!isVisible() || _syncing) {
        return;
    }
    const HistoryPagingState& s = _controller->pagingController.state();
    if (s.loading || s.error || s.isLastPage()) {
        return;
    }
    // Rows that do not fill the viewport yet give nothing to scroll, so the next page is asked
    // for at once; otherwise once the user has scrolled to within three rows of the end.
    // Measured on the rows as placed: the scroll bar learns of them only later.
    const int viewport = _scroll->viewport()->height();
    const int scrolled = _scroll->verticalScrollBar()->value();
    const bool unfilled = _contentHeight <= viewport;
    const bool nearEnd = scrolled > 0 && _contentHeight - scrolled - viewport < 3 * 57;
    if (s.items.isEmpty() || unfilled || nearEnd) {
        _controller->pagingController.requestNextPage();
    }
}

void HistoryCallType::onToggle(const QString& id, bool open) {
    // The open entry is remembered only while it is open, so that a list that loads again
    // does not open what the user has closed.
    if (!open && _expandedId == id) {
        _expandedId.reset();
    }
    if (open) {
        for (HistoryEntry* entry : _entries) {
            if (entry->entry().id != id && entry->isOpen()) {
                entry->setOpen(false);
            }
        }
        _expandedId = id;
    }
    place(0);
}

void HistoryCallType::sync(const HistoryPagingState& state) {
    _syncing = true;
    // The controller only appends pages or starts over, so matching ids tell an appended page;
    // comparing whole entries cost a long list more than the page itself.
    const bool extends = state.items.size() >= _entries.size() &&
                         std::equal(_entries.begin(), _entries.end(), state.items.begin(),
                                    [](HistoryEntry* shown, const pbxrest::CallHistory& item) {
                                        return shown->entry().id == item.id;
                                    });
    if (!extends) {
        for (HistoryEntry* entry : _entries) {
            delete entry;
        }
        _entries.clear();
        _tops.clear();
        _shownFrom = _shownTo = 0;
    }
    const qsizetype firstNew = _entries.size();
    const auto books =
        firstNew < state.items.size() ? std::optional(HistoryContactBooks::read(_container)) : std::nullopt;
    for (qsizetype i = _entries.size(); i < state.items.size(); ++i) {
        const auto& item = state.items[i];
        auto* entry = new HistoryEntry(
            _container, *books, item, _query, _expandedId && *_expandedId == item.id,
            [this](const QString& id, bool open) { onToggle(id, open); }, _content);
        // Hidden until it comes near the viewport.
        entry->hide();
        _entries << entry;
    }
    setFooter(state);
    place(firstNew);
    _syncing = false;
    if (state.isFresh() || (!state.loading && firstNew < state.items.size())) {
        // Restarted while on screen: load again from the start. A page that came and left the
        // viewport unfilled asks for the next one: nothing would scroll to it.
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
    if ((_footer || (!loading && text.isEmpty())) && text == _footerText && loading == _footerLoading) {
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
        place(_entries.size());
        return;
    }
    place(_entries.size());
}

} // namespace talvano
