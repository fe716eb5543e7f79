/*
 * Holds decoded records up to a byte limit and tracks running fetches. startFetch claims an id;
 * finishFetch releases it, stores the bytes if no clear() came in between, and signals the outcome
 * either way.
 */
#include "talvano/pages/history/record_cache.h"

#include "talvano/state/app_user.h"
#include "talvano/state/authorization_data_provider.h"

namespace talvano {

RecordCache::RecordCache(qsizetype limitBytes, QObject* parent) : QObject(parent), _records(limitBytes) {}

// The lookup also marks the record as recently used. The returned QByteArray shares the data and
// stays valid after the record is evicted.
std::optional<QByteArray> RecordCache::find(const QString& id) {
    if (const QByteArray* bytes = _records.object(id)) {
        return *bytes;
    }
    return std::nullopt;
}

bool RecordCache::startFetch(const QString& id) {
    if (_fetching.contains(id)) {
        return false;
    }
    _fetching.insert(id);
    _fetchGeneration.insert(id, _generation);
    return true;
}

void RecordCache::finishFetch(const QString& id, std::optional<QByteArray> bytes) {
    // A fetch started in generation 0 and finished after one clear() finds 1, so its bytes are
    // announced but not stored.
    const bool current = _fetching.remove(id) && _fetchGeneration.take(id) == _generation;
    if (bytes && current) {
        // A record larger than the whole limit is not kept.
        _records.insert(id, new QByteArray(*bytes), bytes->size());
    }
    emit fetched(id, bytes.value_or(QByteArray()), bytes.has_value());
}

void RecordCache::clear() {
    _records.clear();
    ++_generation;
}

const platform::Provider<std::shared_ptr<RecordCache>> recordCacheProvider{
    "recordCacheProvider", [](platform::Ref& ref) {
        auto cache = std::make_shared<RecordCache>();
        // Records belong to the signed-in user: another user, or none, starts empty.
        ref.listen(authorizationDataProvider, [weak = std::weak_ptr<RecordCache>(cache)](
                                                  const std::shared_ptr<AuthorizationData>& previous,
                                                  const std::shared_ptr<AuthorizationData>& next) {
            const auto held = weak.lock();
            if (!held) {
                return;
            }
            if (!previous || !next ||
                AppUser::fromSession(*previous).fullId() != AppUser::fromSession(*next).fullId()) {
                held->clear();
            }
        });
        return cache;
    }};

} // namespace talvano
