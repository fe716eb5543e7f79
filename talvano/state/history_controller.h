#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "pbxrest/vats_api/enums.h"
#include "platform/state/state.h"
#include "talvano/models/call_details.h"
#include "talvano/state/history_paging_controller.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace talvano {

// The range of the history lists: start, end (local date-times).
using HistoryDateRange = std::pair<QDateTime, QDateTime>;
// Both ends as "dd.MM.yyyy".
using HistoryDateTexts = std::pair<QString, QString>;

// Both ends the time of first use; kept for the window's life.
extern const platform::StateProvider<HistoryDateRange> historyDateFilterProvider;
extern const platform::Provider<HistoryDateTexts> historyDateFormattedFilterProvider;
// The selected history tab; none until one is selected.
extern const platform::StateProvider<std::optional<int>> historyTabProvider;

// The direction value the PBX request carries for a tab ("0" for all ... "3" for missed).
QString historyDirection(CallHistoryType type);

// The paged list of one history tab. Restarted from offset 0 by every change of the search
// text or of the dates while signed in.
class HistoryController : public std::enable_shared_from_this<HistoryController> {
public:
    // Entries per page the PBX gives.
    static constexpr int pageSize = 10;

    HistoryController(platform::Ref& ref, CallHistoryType type);

    platform::Ref& ref;
    const CallHistoryType type;
    HistoryPagingController pagingController;
    const QString direction;

    // Starts the listening and the page requester; called once after construction.
    void attach();

private:
    QCoro::Task<void> fetchHistory(std::int64_t offset, std::uint64_t generation);
    bool signedIn();
};

extern const platform::ProviderFamily<std::shared_ptr<HistoryController>, CallHistoryType> historyProvider;

// The paging of every tab started afresh; with `loadNow`, each tab asks for its first page at
// once, else when its list is next on screen.
void resetHistoryPaging(platform::ProviderContainer& container, bool loadNow);

} // namespace talvano
