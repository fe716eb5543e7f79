// Search per keystroke over a 5,000-contact domain: the worker's part (the group search), the
// UI thread's part (hand-off to the worker, publishing the result) and the whole search from a
// changed text to its published result, next to a plain substring scan of the same names.
#include "platform/json/ordered_json.h"

#include "platform/async/virtual_timer_factory.h"
#include "support/domain_book.h"
#include "support/ratio_reporter.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/contact_search.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <array>
#include <chrono>
#include <memory>

using namespace talvano;

namespace {

using benchsupport::contactCount;
using benchsupport::fixture;

// The texts of one typed word, a keystroke each.
const std::array<QString, 5> keystrokes{QStringLiteral("и"), QStringLiteral("ив"), QStringLiteral("ива"),
                                        QStringLiteral("иван"), QStringLiteral("иванов")};

void BM_PlainSubstringScan(benchmark::State& state) {
    QStringList names;
    for (const auto& g : fixture())
        for (const auto& c : g.contacts)
            names << c.displayName;
    std::size_t k = 0;
    for (auto _ : state) {
        const QString& q = keystrokes[k++ % keystrokes.size()];
        int hits = 0;
        for (const auto& name : names)
            hits += name.contains(q, Qt::CaseInsensitive) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_PlainSubstringScan)->Unit(benchmark::kMillisecond);

void BM_WorkerSearch(benchmark::State& state) {
    std::size_t k = 0;
    for (auto _ : state) {
        auto result = searchContactGroups(ContactQuery{fixture(), keystrokes[k++ % keystrokes.size()]});
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_WorkerSearch)->Unit(benchmark::kMillisecond);

// A main window's container whose group cache holds the fixture, with the users' search watched.
struct Window {
    platform::NullLogger log;
    platform::VirtualTimerFactory timers{log};
    platform::ProviderContainer container{log, timers};
    platform::Subscription watching;
    int published = 0;

    Window() {
        container.notifier(persistentContactGroupsCacheProvider).setState(fixture());
        watching = container.listen(contactGroupsSearchProvider(ContactType::domainUsers),
                                    [this](const ContactSearchValue& v) {
                                        if (v.hasData())
                                            ++published;
                                    });
    }
    ContactSearchNotifier& search() {
        return container.notifier(contactGroupsSearchProvider(ContactType::domainUsers));
    }
    // Runs the event loop until the next result is published.
    void awaitResult(int before) {
        while (published == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
};

// UI thread: reading the cache, the value copy of the groups and the hand-off to the worker.
void BM_UiHandOff(benchmark::State& state) {
    Window w;
    std::size_t k = 0;
    for (auto _ : state) {
        const int before = w.published;
        const auto begin = std::chrono::steady_clock::now();
        w.search().start(keystrokes[k++ % keystrokes.size()]);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        w.awaitResult(before);
    }
}
BENCHMARK(BM_UiHandOff)->UseManualTime()->Unit(benchmark::kMillisecond);

// UI thread: publishing a result (the holder's change check and its listener).
void BM_UiPublish(benchmark::State& state) {
    Window w;
    std::array<QList<ContactGroup>, keystrokes.size()> results;
    for (std::size_t i = 0; i < keystrokes.size(); ++i)
        results[i] = searchContactGroups(ContactQuery{fixture(), keystrokes[i]});
    std::size_t k = 0;
    for (auto _ : state) {
        w.search().publish(w.search().generation(), results[k++ % results.size()]);
    }
}
BENCHMARK(BM_UiPublish)->Unit(benchmark::kMillisecond);

// From the changed search text to the published result, worker and both hops included.
void BM_WholeSearchPerKeystroke(benchmark::State& state) {
    Window w;
    auto& text = w.container.notifier(searchQueryProvider);
    std::size_t k = 0;
    for (auto _ : state) {
        const int before = w.published;
        text.setState(keystrokes[k++ % keystrokes.size()]);
        w.awaitResult(before);
    }
}
BENCHMARK(BM_WholeSearchPerKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return benchsupport::runWithRatios(
        argc, argv,
        {{"worker search / plain scan", "BM_WorkerSearch", "BM_PlainSubstringScan"},
         {"whole search / plain scan", "BM_WholeSearchPerKeystroke", "BM_PlainSubstringScan"}});
}
