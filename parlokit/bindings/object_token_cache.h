#pragma once

#include <cstdint>
#include <unordered_map>

namespace parlokit {

// Tokens of application objects handed to the engine: the same object always
// gets the same token; a new object gets the next one. Entries go when their
// object does (forget), so a token is never given to a second object.
class ObjectTokenCache {
public:
    static int64_t getObjectToken(const void* object);
    static void forget(const void* object);

private:
    static std::unordered_map<const void*, int64_t>& tokenCache();
    static int64_t _counter;
};

inline int64_t getObjectToken(const void* object) {
    return ObjectTokenCache::getObjectToken(object);
}

} // namespace parlokit
