/*
 * Holds the paging state of one list, changing a copy and handing it to setState().
 * requestNextPage() marks the state as loading and calls the requester; the answer returns through
 * appendPage(), appendLastPage() or setError(), which ignore it if its generation is no longer
 * current.
 */
#include "talvano/state/history_paging_controller.h"

namespace talvano {

void HistoryPagingController::requestNextPage() {
    const HistoryPagingState& s = state();
    if (s.loading || s.error || s.isLastPage() || !_pageRequester) {
        return;
    }
    HistoryPagingState next = s;
    next.loading = true;
    // Has a value: an empty key returned above as the last page.
    const std::int64_t key = *next.nextPageKey;
    const std::uint64_t generation = next.generation;
    // Set before the requester runs, so a second request made meanwhile is turned away.
    setState(std::move(next));
    _pageRequester(key, generation);
}

void HistoryPagingController::refresh() {
    HistoryPagingState fresh;
    // If page 0 was asked for under generation 3, its answer no longer matches 4.
    fresh.generation = state().generation + 1;
    setState(std::move(fresh));
}

void HistoryPagingController::reload() {
    refresh();
    requestNextPage();
}

void HistoryPagingController::appendPage(std::uint64_t generation, const QList<pbxrest::CallHistory>& page,
                                         std::int64_t nextKey) {
    if (generation != state().generation) {
        return;
    }
    HistoryPagingState next = state();
    next.items.append(page);
    next.nextPageKey = nextKey;
    next.loading = false;
    setState(std::move(next));
}

void HistoryPagingController::appendLastPage(std::uint64_t generation,
                                             const QList<pbxrest::CallHistory>& page) {
    if (generation != state().generation) {
        return;
    }
    HistoryPagingState next = state();
    next.items.append(page);
    next.nextPageKey.reset();
    next.loading = false;
    setState(std::move(next));
}

void HistoryPagingController::setError(std::uint64_t generation, const QString& error) {
    if (generation != state().generation) {
        return;
    }
    HistoryPagingState next = state();
    // The next key stays, but the error blocks further requests until refresh().
    next.error = error;
    next.loading = false;
    setState(std::move(next));
}

} // namespace talvano
