// A 256 MiB file through the test relay on 127.0.0.1, sender and receiver state machines in one
// process, next to a plain socket copy of the same bytes through the same relay. Counters: the
// growth of the resident set during a transfer and the progress pushes against the 50 ms bound.
#include "platform/json/ordered_json.h"

#include "fixtures/test_relay/test_relay.h"
#include "platform/async/qt_timer_factory.h"
#include "platform/async/spawn.h"
#include "platform/log/logger.h"
#include "platform/state/state.h"
#include "platform/store/store.h"
#include "support/ratio_reporter.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/file_transfer_manager_notifier.h"
#include "talvano/state/file_transfer_notifier.h"
#include "talvano/state/settings_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr qint64 fileSize = 256LL * 1024 * 1024;
constexpr qint64 chunk = talvano::FileTransferNotifier::chunkSize;

// The kernel reports the value in kB, so a line with 204800 kB gives 200. stod skips the blanks
// before the number and stops at the unit. Returns 0 if the line isn't found.
double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// In memory where the machine has it: disk write-back of the earlier run's 256 MiB would
// otherwise decide the timings of both.
QString benchFolder() {
    return QDir(QStringLiteral("/dev/shm")).exists()
               ? QStringLiteral("/dev/shm/talvano-bench-XXXXXX")
               : QDir::tempPath() + QStringLiteral("/talvano-bench-XXXXXX");
}

// Member order matters, since destruction runs backwards: the container goes before the store
// whose settings box it was given, and before the timers and the log. The folder goes last, after
// everything that keeps files in it.
struct Rig {
    QTemporaryDir dir{benchFolder()};
    platform::NullLogger log;
    platform::QtTimerFactory timers{log};
    std::unique_ptr<platform::Store> store;
    std::unique_ptr<platform::ProviderContainer> container;
    testrelay::TestRelay relay;
    QString source;

    Rig() {
        relay.listen();
        store = platform::Store::open(dir.path() + QStringLiteral("/persist"), log);
        platform::Box& settings = store->openBox(QStringLiteral("settings"));
        container = std::make_unique<platform::ProviderContainer>(
            log, timers,
            std::vector<platform::Override>{talvano::settingsBoxProvider.overrideWithValue(&settings)});
        auto session = std::make_shared<talvano::AuthorizationData>();
        session->userName = QStringLiteral("100");
        session->domainName = QStringLiteral("bench.example");
        session->applicationProxy = relay.address();
        // The session, with the relay as its proxy, is set before the transfer manager is first
        // read, so the manager starts with a signed-in user.
        container->notifier(talvano::authorizationDataProvider).setState(session);
        QDir().mkpath(dir.path() + QStringLiteral("/in"));
        container->read(talvano::settingsProvider)->setDownloadsPath(dir.path() + QStringLiteral("/in"));
        (void)container->read(talvano::fileTransferManagerProvider);
        source = dir.path() + QStringLiteral("/big.bin");
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        // Left uninitialized because the loop below writes every byte. The pattern starts 7, 138
        // and repeats after 256 bytes, as 131 is odd.
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < block.size(); ++i) {
            block[i] = static_cast<char>(i * 131 + 7);
        }
        for (qint64 written = 0; written < fileSize; written += block.size()) {
            file.write(block);
        }
    }
};

// Built on first use and shared by both benchmarks, so the 256 MiB file is written once. A
// function-local static also puts its construction after main() has made the QCoreApplication,
// which a global would not.
Rig& rig() {
    static Rig r;
    return r;
}

// Standard output goes to a file while a transfer runs: the progress pushes print a line each.
struct CountPushes {
    QString path = rig().dir.path() + QStringLiteral("/stdout.txt");
    int saved = -1;
    CountPushes() {
        // Text still buffered must reach the real standard output before descriptor 1 is
        // redirected, or it would land in the file.
        std::fflush(stdout);
        saved = dup(1);
        const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        close(fd);
    }
    // Call once per object, as it closes the saved descriptor. The flush has to come before
    // descriptor 1 is restored; otherwise the last buffered lines would go to the console and be
    // missing from the count.
    int stop() {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return static_cast<int>(file.readAll().count("File queue NOTIFY"));
    }
};

void BM_TransferThroughRelay(benchmark::State& state) {
    Rig& r = rig();
    double peakGrowth = 0;
    double pushes = 0;
    double boundPushes = 0;
    for (auto _ : state) {
        const QString hash = talvano::newTransferHash();
        talvano::PickedFile sent;
        sent.name = QStringLiteral("big.bin");
        sent.path = r.source;
        sent.size = fileSize;
        talvano::PickedFile received = sent;
        // The receiving side has no local file yet, only the name and size; both sides share the
        // hash that identifies the transfer.
        received.path.reset();
        auto& sender = r.container->notifier(
            talvano::fileTransferProvider,
            talvano::FileTarget{QStringLiteral("200"), sent, talvano::FileTransferType::send, hash});
        auto& receiver = r.container->notifier(
            talvano::fileTransferProvider,
            talvano::FileTarget{QStringLiteral("100"), received, talvano::FileTransferType::recieve, hash});
        const double before = residentMiB();
        double peak = before;
        QEventLoop loop;
        auto done = [&] {
            return sender.state().transferState == talvano::FileTransferState::transferred &&
                   receiver.state().transferState == talvano::FileTransferState::transferred;
        };
        // Listens to both sides. Memory is sampled only when the byte count is a multiple of 16
        // chunks, which keeps the parsing of /proc out of most notifications.
        auto watch = [&](const talvano::FileTransferStatus&, const talvano::FileTransferStatus& next) {
            if (static_cast<qint64>(next.currentBytes) % (16 * chunk) == 0) {
                peak = std::max(peak, residentMiB());
            }
            if (done() || next.transferState == talvano::FileTransferState::error) {
                loop.quit();
            }
        };
        // The subscriptions live until the iteration ends and are destroyed before loop and peak,
        // which the listener captures by reference.
        auto s1 = sender.addListener(watch);
        auto s2 = receiver.addListener(watch);
        CountPushes count;
        QElapsedTimer clock;
        clock.start();
        platform::spawn(receiver.startProxyNegotiation(), r.log);
        platform::spawn(sender.startProxyNegotiation(), r.log);
        // A quit() issued before exec() has no effect, so entering the loop after both sides had
        // finished would wait forever.
        if (!done()) {
            loop.exec();
        }
        const qint64 ms = clock.elapsed();
        pushes += count.stop();
        // Per side: one progress push per 50 ms at most, besides its three state pushes and the first.
        boundPushes += 2 * (static_cast<double>(ms) / talvano::FileTransferNotifier::progressPushMs + 4);
        // Checked after count.stop(), so standard output is already restored when the error is
        // reported. SkipWithError doesn't leave the loop by itself, hence the break.
        if (!done()) {
            state.SkipWithError("the transfer did not complete");
            break;
        }
        peakGrowth = std::max(peakGrowth, peak - before);
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
    state.counters["rss_growth_MiB"] = peakGrowth;
    // The sums over all iterations are divided by their number, giving pushes per transfer; the
    // memory figure above is the largest growth of any single transfer.
    state.counters["pushes"] = benchmark::Counter(pushes, benchmark::Counter::kAvgIterations);
    state.counters["pushes_allowed"] = benchmark::Counter(boundPushes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TransferThroughRelay)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same bytes through the same relay with two bare sockets: no state, no progress, no renaming.
void BM_PlainSocketCopyThroughRelay(benchmark::State& state) {
    Rig& r = rig();
    for (auto _ : state) {
        const QByteArray hash = talvano::newTransferHash().toLatin1();
        QTcpSocket in;
        QTcpSocket out;
        QFile target(r.dir.path() + QStringLiteral("/in/plain.bin"));
        target.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QFile source(r.source);
        source.open(QIODevice::ReadOnly);
        qint64 received = 0;
        QEventLoop loop;
        // Sends one chunk per call. An empty read means the end of the file, and
        // disconnectFromHost still delivers what is waiting in the socket's buffer before closing.
        auto sendNext = [&] {
            const QByteArray data = source.read(chunk);
            if (data.isEmpty()) {
                out.disconnectFromHost();
                return;
            }
            out.write(data);
        };
        QObject::connect(&in, &QTcpSocket::connected, [&] { in.write(hash); });
        QObject::connect(&in, &QTcpSocket::readyRead, [&] {
            const QByteArray data = in.readAll();
            // Caps the write at the bytes still missing, so received can reach fileSize exactly
            // but never pass it, and the equality test below is enough to end the loop.
            const qint64 take = std::min<qint64>(fileSize - received, data.size());
            target.write(data.constData(), take);
            received += take;
            if (received == fileSize) {
                target.close();
                loop.quit();
            }
        });
        QObject::connect(&out, &QTcpSocket::connected, [&] { out.write(hash); });
        bool started = false;
        QObject::connect(&out, &QTcpSocket::readyRead, [&] {
            // File data waits for the relay's "read" answer. Once started is set, the short
            // circuit skips readAll as well.
            if (!started && out.readAll().startsWith("read")) {
                started = true;
                sendNext();
            }
        });
        QObject::connect(&out, &QTcpSocket::bytesWritten, [&] {
            // The signal also fires for the hash, which started filters out. Waiting for an empty
            // buffer keeps at most one chunk queued, so the file is never piled up in memory.
            if (started && out.bytesToWrite() == 0) {
                sendNext();
            }
        });
        in.connectToHost(QStringLiteral("127.0.0.1"), r.relay.port());
        // The sender connects only after the receiver has. This slot runs after the one that
        // writes the receiver's hash, as slots are called in the order they were connected.
        // Connecting it after connectToHost is in time, because the signal comes from the event
        // loop.
        QObject::connect(&in, &QTcpSocket::connected,
                         [&] { out.connectToHost(QStringLiteral("127.0.0.1"), r.relay.port()); });
        loop.exec();
        // Drops both connections before the locals captured by the slots go out of scope.
        in.abort();
        out.abort();
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}
BENCHMARK(BM_PlainSocketCopyThroughRelay)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The two names must match the registered functions exactly, or the ratio is printed as not
    // measured. Equal bytes on both sides make the time ratio the inverse of throughput: 1 / 1.25
    // = 0.8.
    return benchsupport::runWithRatios(
        argc, argv,
        {{"transfer / plain socket copy (time; <= 1.25 means >= 0.8x throughput)", "BM_TransferThroughRelay",
          "BM_PlainSocketCopyThroughRelay"}});
}
