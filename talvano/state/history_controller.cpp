/*
 * Loads the call history page by page, with one controller for each tab's call type. A changed
 * search text or date range clears the paging state. When a page is wanted, the paging controller
 * calls the requester set in attach(), which starts fetchHistory() with an offset and a
 * generation. The result or failure goes back with that same generation, so an answer from before
 * a restart is dropped.
 */
#include "talvano/state/history_controller.h"

#include "platform/async/spawn.h"
#include "talvano/state/api.h"
#include "talvano/state/api_providers.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/contact_search.h"
#include "talvano/state/vats_api.h"

#include <exception>

namespace talvano {

const platform::StateProvider<HistoryDateRange> historyDateFilterProvider{
    "historyDateFilterProvider", [](platform::Ref&) {
        // The clock is read once, so both ends are equal and cannot fall on different days around
        // midnight.
        const QDateTime now = QDateTime::currentDateTime();
        return HistoryDateRange{now, now};
    }};

const platform::Provider<HistoryDateTexts> historyDateFormattedFilterProvider{
    "historyDateFormattedFilterProvider", [](platform::Ref& ref) {
        // Watched, not just read: a new range recomputes the texts, and attach() listens to these
        // texts rather than to the range.
        const auto range = ref.watch(historyDateFilterProvider);
        const QString format = QStringLiteral("dd.MM.yyyy");
        return HistoryDateTexts{range.first.toString(format), range.second.toString(format)};
    }};

const platform::StateProvider<std::optional<int>> historyTabProvider{
    "historyTabProvider", [](platform::Ref&) { return std::optional<int>(); },
    platform::Lifetime::autoDispose};

QString historyDirection(CallHistoryType type) {
    switch (type) {
    case CallHistoryType::all:
        return QStringLiteral("0");
    case CallHistoryType::inc:
        return QStringLiteral("1");
    case CallHistoryType::out:
        return QStringLiteral("2");
    case CallHistoryType::missing:
        return QStringLiteral("3");
    }
    // Reached only by a value outside the enumerators, which counts as all calls.
    return QStringLiteral("0");
}

namespace {

// The typed twin of historyDirection(), and the one the request uses: missing gives value_3 here
// and "3" there. A new call type has to be added to both.
pbxrest::UserIdCallHistoryGetDirection wireDirection(CallHistoryType type) {
    using D = pbxrest::UserIdCallHistoryGetDirection;
    switch (type) {
    case CallHistoryType::all:
        return D::value_0;
    case CallHistoryType::inc:
        return D::value_1;
    case CallHistoryType::out:
        return D::value_2;
    case CallHistoryType::missing:
        return D::value_3;
    }
    return D::value_0;
}

// Rethrowing is how the exception behind the pointer is reached. The pointer must not be null.
QString failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace

HistoryController::HistoryController(platform::Ref& r, CallHistoryType t)
    : ref(r), type(t), direction(historyDirection(t)) {}

bool HistoryController::signedIn() {
    // Read afresh at each change, so a controller created before sign-in begins to react once
    // authorization data is there.
    return ref.read(authorizationDataProvider) != nullptr;
}

void HistoryController::attach() {
    // The requester is stored inside this object's own paging controller, so a strong pointer in
    // it would keep the controller alive for good.
    std::weak_ptr<HistoryController> weak = weak_from_this();
    pagingController.setPageRequester([weak](std::int64_t offset, std::uint64_t generation) {
        if (auto self = weak.lock()) {
            platform::spawn(self->fetchHistory(offset, generation), self->ref.logger(),
                            QStringLiteral("history page"));
        }
    });
    // Signed out, a change leaves the list as it is. Signed in, refresh() only empties it; the
    // first page waits for the next requestNextPage().
    ref.listen(searchQueryProvider, [weak](const QString&, const QString&) {
        if (auto self = weak.lock(); self && self->signedIn()) {
            self->pagingController.refresh();
        }
    });
    ref.listen(historyDateFormattedFilterProvider, [weak](const HistoryDateTexts&, const HistoryDateTexts&) {
        if (auto self = weak.lock(); self && self->signedIn()) {
            self->pagingController.refresh();
        }
    });
}

QCoro::Task<void> HistoryController::fetchHistory(std::int64_t offset, std::uint64_t generation) {
    // Taken before the await, because the caller's shared pointer is gone once the coroutine is
    // suspended and the controller may be destroyed meanwhile.
    std::weak_ptr<HistoryController> weak = weak_from_this();
    std::optional<pbxrest::CallHistoryResultSet> result;
    std::exception_ptr failure;
    try {
        const QString search = ref.read(searchQueryProvider);
        const HistoryDateTexts dates = ref.read(historyDateFormattedFilterProvider);
        const std::shared_ptr<Api> api = ref.read(apiProvider);
        // The Api outlives this await: the provider keeps it, and the copy here holds it too.
        result = co_await api->userHistory(dates.second, dates.first, wireDirection(type), offset, search);
    } catch (...) {
        // Kept rather than handled here, so that success and failure both pass the lifetime check
        // below before any member is touched.
        failure = std::current_exception();
    }
    auto self = weak.lock();
    if (!self) {
        co_return;
    }
    if (failure) {
        pagingController.setError(generation, failureText(failure));
        co_return;
    }
    // Without a failure the await has assigned the result, so it holds a value here.
    const QList<pbxrest::CallHistory>& page = result->data;
    // A full page means more may follow: 10 entries at offset 20 make 30 the next key, while 7
    // entries end the list. With exactly 20 entries in total, a third request returns none and
    // ends it.
    if (page.size() > pageSize - 1) {
        pagingController.appendPage(generation, page, offset + page.size());
    } else {
        pagingController.appendLastPage(generation, page);
    }
}

const platform::ProviderFamily<std::shared_ptr<HistoryController>, CallHistoryType> historyProvider{
    "historyProvider", [](platform::Ref& ref, const CallHistoryType& type) {
        auto controller = std::make_shared<HistoryController>(ref, type);
        // Must follow make_shared: in the constructor weak_from_this() would still be empty, and
        // the callbacks would do nothing.
        controller->attach();
        return controller;
    }};

// Unlike the listeners in attach(), this restarts the tabs without asking whether anyone is signed
// in.
void resetHistoryPaging(platform::ProviderContainer& container, bool loadNow) {
    for (const CallHistoryType type : allCallHistoryTypes) {
        const auto controller = container.read(historyProvider, type);
        if (loadNow) {
            controller->pagingController.reload();
        } else {
            controller->pagingController.refresh();
        }
    }
}

} // namespace talvano
