/*
 * Numbers objects by address in one process-wide map that getObjectToken fills and forget empties
 * entry by entry.
 */
#include "parlokit/bindings/object_token_cache.h"

namespace parlokit {

int64_t ObjectTokenCache::_counter = 1;

std::unordered_map<const void*, int64_t>& ObjectTokenCache::tokenCache() {
    static std::unordered_map<const void*, int64_t> cache;
    return cache;
}

int64_t ObjectTokenCache::getObjectToken(const void* object) {
    auto& cache = tokenCache();
    auto it = cache.find(object);
    if (it != cache.end())
        return it->second;
    // The first object gets 1 and the next 2; forget never lowers the counter, so a reused address
    // gets a new number.
    const int64_t token = _counter++;
    cache.emplace(object, token);
    return token;
}

void ObjectTokenCache::forget(const void* object) {
    tokenCache().erase(object);
}

} // namespace parlokit
