#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "pbxrest/vats_api/call_history.h"
#include "platform/state/state_notifier.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace talvano {

// What one history list has loaded so far.
struct HistoryPagingState {
    QList<pbxrest::CallHistory> items;
    // The offset of the next page; none once the last page has come.
    std::optional<std::int64_t> nextPageKey = 0;
    std::optional<QString> error;
    bool loading = false;
    // Bumped by every restart; a page asked for under an earlier one is dropped.
    std::uint64_t generation = 0;

    bool operator==(const HistoryPagingState&) const = default;
    bool isLastPage() const { return !nextPageKey.has_value(); }
    // Nothing loaded, nothing loading, nothing failed: the list asks for its first page once shown.
    bool isFresh() const { return items.isEmpty() && nextPageKey == 0 && !error && !loading; }
};

// The pages of one history list: the list asks for the next page as it scrolls; the page
// requester fetches it and hands it back with the generation it was asked under.
class HistoryPagingController : public platform::StateNotifier<HistoryPagingState> {
public:
    using PageRequester = std::function<void(std::int64_t pageKey, std::uint64_t generation)>;

    HistoryPagingController() : StateNotifier(HistoryPagingState{}) {}

    void setPageRequester(PageRequester requester) { _pageRequester = std::move(requester); }

    // Asks for the next page unless one is loading, the last one came or the last one failed.
    void requestNextPage();
    // Entries, error and end dropped, the next page key 0; the list loads again once on screen.
    void refresh();
    // refresh(), then the first page is asked for at once.
    void reload();

    void appendPage(std::uint64_t generation, const QList<pbxrest::CallHistory>& page, std::int64_t nextKey);
    void appendLastPage(std::uint64_t generation, const QList<pbxrest::CallHistory>& page);
    void setError(std::uint64_t generation, const QString& error);

private:
    PageRequester _pageRequester;
};

} // namespace talvano
