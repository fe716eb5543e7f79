// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "history_screens.h"
#include "main_window_container.h"

#include "talvano/pages/history/history.h"
#include "talvano/pages/history/history_call_type.h"
#include "talvano/pages/history/history_entry.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/history_controller.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/missing_calls_notifier.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <memory>

namespace screens {

namespace {

using json = nlohmann::ordered_json;

// One row of the table below. An empty `extra` adds no second direction entry, and an empty
// `caller` is replaced by the number.
struct Call {
    const char* title;
    const char* extra;
    const char* caller;
    const char* number;
    // Counted back from the fixed base time, not from now: 25 gives 16:05 UTC, written as 19:05
    // with the +03:00 offset.
    int minutesAgo;
    const char* duration;
    bool recorded;
};

// Calls as the PBX lists them; the record is -1 so that nothing is fetched.
QList<pbxrest::CallHistory> calls(talvano::CallHistoryType type) {
    const Call all[] = {
        {"Входящий", "", "Ольга Иванова", "102", 25, "00:03:07", true},
        {"Пропущенный", "", "Maria Schmidt", "+4930123456", 70, "00:00:00", false},
        {"Исходящий", "", "Thomas Brown", "302", 140, "00:01:04", false},
        {"Исходящий", "Неудачный", "", "+74950001002", 300, "00:00:00", false},
        {"Входящий", "", "Northwind Logistics", "+74950001001", 1320, "00:06:52", true},
        {"Конференция", "", "Екатерина Новикова", "401", 2400, "00:15:00", false},
        {"Групповой вызов", "", "Служба поддержки", "300", 4800, "00:01:15", false},
        {"Голосовая почта", "", "", "+74950009999", 5940, "00:00:30", false},
    };
    // A fixed moment keeps the pictures the same on any day. The oldest row, 5940 minutes or 99
    // hours back, still lies within the date filter set in `historyScreen`.
    const QDateTime base(QDate(2024, 5, 17), QTime(16, 30), Qt::UTC);
    QList<pbxrest::CallHistory> out;
    // Counts only the rows that are kept, so ids start at s1 in each list: Northwind Logistics is
    // s5 in the full list but s3 among the incoming calls.
    int id = 1;
    for (const Call& c : all) {
        const QString title = QString::fromUtf8(c.title);
        // The kind of a call is told by its title alone. A missed call also counts as incoming, so
        // the incoming list has three rows, the outgoing two and the missed one. Conference, group
        // call and voice mail match none of the three filters and appear only in the unfiltered
        // list.
        const bool missed = title == QStringLiteral("Пропущенный");
        const bool incoming = missed || title == QStringLiteral("Входящий");
        const bool outgoing = title == QStringLiteral("Исходящий");
        if ((type == talvano::CallHistoryType::inc && !incoming) ||
            (type == talvano::CallHistoryType::out && !outgoing) ||
            (type == talvano::CallHistoryType::missing && !missed)) {
            continue;
        }
        // The extra braces make an array with one object in it; without them the two pairs would
        // become two array elements.
        json direction = json::array({{{"image", "x"}, {"title", c.title}}});
        if (*c.extra) {
            direction.push_back({{"image", "y"}, {"title", c.extra}});
        }
        const json entry{{"id", "s" + std::to_string(id++)},
                         {"direction", direction},
                         {"dateTime", base.addSecs(-60LL * c.minutesAgo)
                                          .toOffsetFromUtc(3 * 3600)
                                          .toString(Qt::ISODate)
                                          .toStdString()},
                         {"abonent",
                          {{"caller", *c.caller ? c.caller : c.number},
                           {"callerNumber", c.number},
                           {"callerPosition", ""},
                           {"contactId", nullptr},
                           {"contactType", nullptr},
                           {"isPin", 0}}},
                         {"duration", c.duration},
                         {"isFMC", false},
                         {"isRead", 1},
                         {"record", c.recorded ? json{{"id", "-1"}, {"duration", 187}} : json(nullptr)}};
        // Goes through the same JSON parsing as an answer of the PBX, so the entry needs the field
        // names and types that `fromJson` reads.
        out << pbxrest::CallHistory::fromJson(entry);
    }
    return out;
}

// The history of a signed-in window whose lists hold their last page already.
talvano::History* historyScreen(ScreenContext& context, int tab, bool empty, int missed) {
    std::vector<platform::Override> overrides;
    overrides.push_back(talvano::langCodeProvider.overrideWithValue(std::optional<QString>(context.lang)));
    overrides.push_back(talvano::historyDateFilterProvider.overrideWithValue(talvano::HistoryDateRange{
        QDateTime(QDate(2024, 5, 10), QTime(0, 0)), QDateTime(QDate(2024, 5, 17), QTime(0, 0))}));
    auto container = mainWindowContainer(context, overrides);
    auto session = std::make_shared<talvano::AuthorizationData>();
    session->userName = QStringLiteral("maria.ivanova");
    session->domainName = QStringLiteral("demo.talvano.test");
    container->notifier(talvano::authorizationDataProvider).setState(session);
    // Each list gets its rows before the page is built. They are appended as the last page, so no
    // further page is left to load; an empty list is a valid last page and gives the empty screen.
    for (const auto type : talvano::allCallHistoryTypes) {
        auto& paging = container->read(talvano::historyProvider, type)->pagingController;
        paging.appendLastPage(paging.state().generation, empty ? QList<pbxrest::CallHistory>() : calls(type));
    }
    // Each missed call gets an id of its own, "0" and "1" for two.
    for (int i = 0; i < missed; ++i) {
        container->notifier(talvano::missingCallsProvider).addMissing(QString::number(i));
    }
    auto* layout = new QVBoxLayout(context.window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* history = new talvano::History(*container, context.window);
    layout->addWidget(history);
    if (tab != 0) {
        history->tabs()->selectTab(tab);
    }
    // Comes after the page, which was built from the container: as children of the window go in
    // order, the page is deleted while its state still exists.
    new WindowContainerHolder(std::move(container), context.window);
    return history;
}

} // namespace

void historyAllScreen(ScreenContext& context) {
    historyScreen(context, 0, false, 2);
}

void historyIncomingScreen(ScreenContext& context) {
    historyScreen(context, 1, false, 2);
}

void historyOutgoingScreen(ScreenContext& context) {
    historyScreen(context, 2, false, 2);
}

void historyMissedScreen(ScreenContext& context) {
    historyScreen(context, 3, false, 2);
}

void historyEmptyScreen(ScreenContext& context) {
    historyScreen(context, 0, true, 0);
}

void historyOpenEntryScreen(ScreenContext& context) {
    auto* history = historyScreen(context, 0, false, 0);
    context.window->show();
    // `value(0)` gives null instead of failing when the list has no entries; the screen then stays
    // without an open one.
    auto* first = history->tabs()->list(0)->entries().value(0);
    if (first) {
        // Opened the way a user opens it, so the list makes room for it.
        const QPointF at(20, 20);
        // Press and release hit the same point of the entry, which makes a click. The release
        // names no held buttons, as the left one is up by then. Both are handled inside
        // `sendEvent`, so they can live on the stack.
        QMouseEvent press(QEvent::MouseButtonPress, at, first->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, first->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(first, &press);
        QCoreApplication::sendEvent(first, &release);
    }
}

} // namespace screens
