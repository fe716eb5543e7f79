// 10,000 "request" messages in a row from one peer, each with a fresh transfer hash, through the
// main window's transfer manager as the app-wide state hands them over. The first one waits for
// the user; a few more wait without a window, every later one is declined. Counters: the mean cost of a
// request among the first and among the last thousand; with a bounded live set the two stay alike.
#include "platform/json/ordered_json.h"

#include "platform/async/qt_timer_factory.h"
#include "platform/async/spawn.h"
#include "platform/log/logger.h"
#include "platform/state/state.h"
#include "platform/store/store.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/file_transfer_manager_notifier.h"
#include "talvano/state/settings_providers.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int requests = 10000;
constexpr int block = 1000;

QString requestBody(int n) {
    return QStringLiteral("<message><type>request</type><name>f%1.txt</name><size>10</size>"
                          "<hash>%2</hash><offset>0</offset></message>")
        .arg(n)
        .arg(QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')) + QStringLiteral("1"));
}

void BM_RequestFloodFromOnePeer(benchmark::State& state) {
    double first = 0;
    double last = 0;
    std::size_t live = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        platform::NullLogger log;
        platform::QtTimerFactory timers{log};
        auto store = platform::Store::open(dir.path() + QStringLiteral("/persist"), log);
        platform::Box& settings = store->openBox(QStringLiteral("settings"));
        auto container = std::make_unique<platform::ProviderContainer>(
            log, timers,
            std::vector<platform::Override>{talvano::settingsBoxProvider.overrideWithValue(&settings)});
        auto session = std::make_shared<talvano::AuthorizationData>();
        session->userName = QStringLiteral("200");
        session->domainName = QStringLiteral("bench.example");
        container->notifier(talvano::authorizationDataProvider).setState(session);
        container->read(talvano::settingsProvider)->setDownloadsPath(dir.path() + QStringLiteral("/in"));
        auto& manager = container->notifier(talvano::fileTransferManagerProvider);
        std::vector<QString> bodies;
        bodies.reserve(requests);
        for (int n = 0; n < requests; ++n) {
            bodies.push_back(requestBody(n));
        }
        // Every change of a transfer prints a line: standard output is not what is measured.
        std::fflush(stdout);
        const int saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
        state.ResumeTiming();
        std::vector<double> cost(requests);
        for (int n = 0; n < requests; ++n) {
            const auto start = std::chrono::steady_clock::now();
            platform::spawn(manager.incomingTransferMessage(QStringLiteral("100"), bodies[n]), log);
            cost[n] =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        }
        state.PauseTiming();
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        live = manager.state().transfers.size();
        double a = 0;
        double b = 0;
        for (int n = 0; n < block; ++n) {
            a += cost[n];
            b += cost[requests - block + n];
        }
        first += a / block;
        last += b / block;
        container.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["first_1000_mean_us"] = first / runs;
    state.counters["last_1000_mean_us"] = last / runs;
    state.counters["last_over_first"] = first > 0 ? last / first : 0;
    state.counters["live_transfers"] = static_cast<double>(live);
}
BENCHMARK(BM_RequestFloodFromOnePeer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
