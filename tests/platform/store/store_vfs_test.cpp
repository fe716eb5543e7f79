// The store's SQLite file layer holds the WAL appends of a commit: what a write returned is in the
// WAL file already, and a change larger than what is held still lands whole.
#include "test_records.h"

#include "platform/store/store.h"
#include "support/test_env.h"

#include <QFile>

#include <gtest/gtest.h>

using platform::Store;
using platform::StoreValue;

namespace {

class StoreVfsTest : public ::testing::Test {
protected:
    QByteArray walBytes() const {
        QFile wal(folder + QLatin1Char('/') + Store::databaseFileName + QStringLiteral("-wal"));
        return wal.open(QIODevice::ReadOnly) ? wal.readAll() : QByteArray();
    }

    QString folder = testsupport::freshDir(QStringLiteral("storevfs")) + QStringLiteral("/persist");
    storetest::RecordingLogger log;
};

TEST_F(StoreVfsTest, EachCommitIsInTheWalFileWhenItsWriteReturns) {
    auto store = Store::open(folder, log);
    platform::Box& box = store->openBox(QStringLiteral("notes"));
    // Within a page, over a page (one overflow page), over several pages.
    const std::vector<int> sizes = {10, 5000, 13000, 10, 40000};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const QString marker = QStringLiteral("marker-%1-").arg(i);
        ASSERT_TRUE(box.put(static_cast<int>(i), StoreValue(marker + QString(sizes[i], QLatin1Char('x')))));
        EXPECT_TRUE(walBytes().contains(marker.toUtf8())) << "value " << i << " of " << sizes[i] << " bytes";
    }
}

TEST_F(StoreVfsTest, AChangeLargerThanWhatIsHeldLandsWhole) {
    constexpr int count = 400; // 400 values of 16 KiB: SQLite spills pages before the commit
    const auto valueOf = [](int i) { return StoreValue(QString(16 * 1024, QLatin1Char('a' + i % 26))); };
    {
        auto store = Store::open(folder, log);
        platform::Box& box = store->openBox(QStringLiteral("notes"));
        ASSERT_TRUE(store->write([&](platform::StoreBatch& batch) {
            for (int i = 0; i < count; ++i) {
                batch.put(box, i, valueOf(i));
            }
        }));
        ASSERT_TRUE(box.put(count, StoreValue("after")));
    }
    auto store = Store::open(folder, log);
    platform::Box& box = store->openBox(QStringLiteral("notes"));
    ASSERT_EQ(box.length(), count + 1);
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(box.get(i) == valueOf(i)) << i;
    }
    EXPECT_TRUE(box.get(count) == StoreValue("after"));
    EXPECT_EQ(log.count(platform::LogLevel::error), 0);
}

} // namespace
