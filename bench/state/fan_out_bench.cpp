// Cost of one change delivered to many listeners through the provider container, next to
// calling the same number of std::function objects directly.
#include "platform/async/virtual_timer_factory.h"
#include "platform/state/state.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

using namespace platform;

namespace {

const StateProvider<long> valueProvider{"valueProvider", [](Ref&) { return 0L; }};

// Equality is member by member, so two records that differ only in other still count as different.
struct Record {
    long value = 0;
    long other = 0;
    bool operator==(const Record&) const = default;
};
const StateProvider<Record> recordProvider{"recordProvider", [](Ref&) { return Record{}; }};

void BM_DirectStdFunction(benchmark::State& state) {
    const auto listeners = static_cast<int>(state.range(0));
    long sum = 0;
    std::vector<std::function<void(const long&)>> calls;
    for (int i = 0; i < listeners; ++i) {
        calls.emplace_back([&sum](const long& v) { sum += v; });
    }
    // Counts up across iterations, so each call delivers a new value: 1, 2, 3 and so on.
    long next = 0;
    for (auto _ : state) {
        ++next;
        for (const auto& call : calls) {
            call(next);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * listeners);
}

// Listeners are registered before the timed loop, so only setState and the calls it leads to are
// measured.
void BM_ProviderFanOut(benchmark::State& state) {
    const auto listeners = static_cast<int>(state.range(0));
    NullLogger log;
    VirtualTimerFactory timers(log);
    ProviderContainer container(log, timers);
    long sum = 0;
    // Holds the subscriptions for the whole run. Being declared after container and sum, it is
    // destroyed before both, so no listener outlives the sum it writes to by reference.
    std::vector<Subscription> subs;
    for (int i = 0; i < listeners; ++i) {
        subs.push_back(container.listen(valueProvider, [&sum](const long& v) { sum += v; }));
    }
    auto& holder = container.notifier(valueProvider);
    long next = 0;
    for (auto _ : state) {
        // The pre-increment makes the first value 1, which differs from the provider's initial 0,
        // so even the first call is a real change.
        holder.setState(++next);
        benchmark::DoNotOptimize(sum);
    }
    // One item is one listener call: with 1000 listeners an iteration counts 1000 items, which
    // makes the rates of the three benchmarks comparable.
    state.SetItemsProcessed(state.iterations() * listeners);
}

void BM_ProviderFanOutWithSelector(benchmark::State& state) {
    const auto listeners = static_cast<int>(state.range(0));
    NullLogger log;
    VirtualTimerFactory timers(log);
    ProviderContainer container(log, timers);
    long sum = 0;
    std::vector<Subscription> subs;
    for (int i = 0; i < listeners; ++i) {
        subs.push_back(container.listen(
            recordProvider, [](const Record& r) { return r.value; }, [&sum](const long& v) { sum += v; }));
    }
    auto& holder = container.notifier(recordProvider);
    long next = 0;
    for (auto _ : state) {
        // Only value moves while other stays 0, so the selected long differs on each call and no
        // listener's selection repeats the previous one.
        holder.setState(Record{++next, 0});
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * listeners);
}

} // namespace

BENCHMARK(BM_DirectStdFunction)->Arg(1000);
BENCHMARK(BM_ProviderFanOut)->Arg(1000);
BENCHMARK(BM_ProviderFanOutWithSelector)->Arg(1000);

BENCHMARK_MAIN();
