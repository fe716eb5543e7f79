/*
 * Keeps one process-wide map from listener address to kind, filled by attach, read by isLive and
 * emptied by the destructor, which also drops the listener's token so a later object at the same
 * address gets a new one.
 */
#include "parlokit/bindings/native_listener.h"

#include "parlokit/bindings/object_token_cache.h"

#include <unordered_map>

namespace parlokit {

namespace {
std::unordered_map<const void*, ListenerKind>& liveListeners() {
    static std::unordered_map<const void*, ListenerKind> live;
    return live;
}
} // namespace

bool NativeListener::isLive(const void* object, ListenerKind kind) {
    const auto& live = liveListeners();
    auto it = live.find(object);
    return it != live.end() && it->second == kind;
}

void NativeListener::attach(const void* self) {
    _self = self;
    liveListeners()[self] = _kind;
}

NativeListener::~NativeListener() {
    if (!_self)
        return;
    liveListeners().erase(_self);
    ObjectTokenCache::forget(_self);
}

} // namespace parlokit
