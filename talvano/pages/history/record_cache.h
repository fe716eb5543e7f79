#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace talvano {

// The call records fetched in this session, decoded, by record id: an entry opened again, or
// rebuilt by a restart of its list, plays from here instead of downloading the record again.
// The least recently used records go first once the bytes held pass the limit. A fetch that
// is under way is shared: whoever asks meanwhile waits for the same answer.
class RecordCache : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype defaultLimitBytes = 64 * 1024 * 1024;

    explicit RecordCache(qsizetype limitBytes = defaultLimitBytes, QObject* parent = nullptr);

    std::optional<QByteArray> find(const QString& id);
    bool isFetching(const QString& id) const { return _fetching.contains(id); }
    // Marks a fetch of `id` as started; false when one runs already.
    bool startFetch(const QString& id);
    // The fetch of `id` ended: with the decoded bytes, or with none after a failure.
    void finishFetch(const QString& id, std::optional<QByteArray> bytes);
    void clear();

    qsizetype bytesHeld() const { return _records.totalCost(); }
    qsizetype count() const { return _records.count(); }

signals:
    // A fetch of `id` ended: `bytes` are the record, unless `ok` is false (it failed).
    void fetched(const QString& id, const QByteArray& bytes, bool ok);

private:
    // Costed by size: the least recently used go first once the limit is passed.
    QCache<QString, QByteArray> _records;
    QSet<QString> _fetching;
    // Bumped by clear(): a fetch started before it keeps nothing.
    quint64 _generation = 0;
    QHash<QString, quint64> _fetchGeneration;
};

// One cache per window, emptied when the session ends or changes hands.
extern const platform::Provider<std::shared_ptr<RecordCache>> recordCacheProvider;

} // namespace talvano
