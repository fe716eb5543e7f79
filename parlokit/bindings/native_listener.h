#pragma once

#include <cstdint>

namespace parlokit {

// The four listener kinds the engine reports to.
enum class ListenerKind : uint8_t { call, configuration, presence, video };

// Registers a live listener object under its interface's address, so a callback
// can check that the object it is given is a live listener of the right kind, and
// drops its token when it goes. Copies are new objects with their own token.
class NativeListener {
public:
    // True when `object` is the interface address of a live listener of that kind.
    static bool isLive(const void* object, ListenerKind kind);

protected:
    explicit NativeListener(ListenerKind kind) : _kind(kind) {}
    // Called by the interface's constructor with its own address.
    void attach(const void* self);
    ~NativeListener();
    NativeListener(const NativeListener&) = delete;
    NativeListener& operator=(const NativeListener&) = delete;

private:
    ListenerKind _kind;
    const void* _self = nullptr;
};

} // namespace parlokit
