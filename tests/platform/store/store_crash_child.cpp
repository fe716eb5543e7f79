// Helper of the crash test: rewrites every value of one box in one change per generation, forever,
// telling its parent on standard output when a change starts and when it has landed.
#include "platform/store/store.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: store_crash_child FOLDER VALUES VALUE_BYTES\n");
        return 2;
    }
    platform::NullLogger log;
    const int values = std::atoi(argv[2]);
    const int valueBytes = std::atoi(argv[3]);
    try {
        auto store = platform::Store::open(QString::fromLocal8Bit(argv[1]), log);
        platform::Box& box = store->openBox(QStringLiteral("generations"));
        long long generation = box.get("generation", platform::StoreValue(0)).toInteger();
        for (;;) {
            ++generation;
            const bool ok = store->write([&](platform::StoreBatch& batch) {
                batch.put(box, "generation", platform::StoreValue(generation));
                for (int i = 0; i < values; ++i) {
                    QString text = QStringLiteral("g%1-%2-").arg(generation).arg(i);
                    text += QString(valueBytes, QLatin1Char('x'));
                    batch.put(box, i, platform::StoreValue(text));
                }
                std::printf("begin %lld\n", generation);
                std::fflush(stdout);
            });
            if (!ok) {
                return 3;
            }
            std::printf("done %lld\n", generation);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 4;
    }
}
