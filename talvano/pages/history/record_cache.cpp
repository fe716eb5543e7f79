#include "talvano/pages/history/record_cache.h"

#include "talvano/state/app_user.h"
#include "talvano/state/authorization_data_provider.h"

namespace talvano {

RecordCache::RecordCache(qsizetype limitBytes, QObject* parent) : QObject(parent), _limit(limitBytes) {}

std::optional<QByteArray> RecordCache::find(const QString& id) {
    const auto it = _index.find(id);
    if (it == _index.end()) {
        return std::nullopt;
    }
    _order.splice(_order.begin(), _order, it.value());
    return _order.front().bytes;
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
    const bool current = _fetching.remove(id) && _fetchGeneration.take(id) == _generation;
    if (bytes && current && bytes->size() <= _limit) {
        if (const auto it = _index.find(id); it != _index.end()) {
            _bytes -= it.value()->bytes.size();
            _order.erase(it.value());
            _index.erase(it);
        }
        _order.push_front(Item{id, *bytes});
        _index.insert(id, _order.begin());
        _bytes += bytes->size();
        while (_bytes > _limit && _order.size() > 1) {
            _bytes -= _order.back().bytes.size();
            _index.remove(_order.back().id);
            _order.pop_back();
        }
    }
    emit fetched(id, bytes.value_or(QByteArray()), bytes.has_value());
}

void RecordCache::clear() {
    _order.clear();
    _index.clear();
    _bytes = 0;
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
