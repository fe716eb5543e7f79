/*
 * Pairs each engine handle type with the entry that releases it and gives callers a move-only
 * owner built on that pairing. NativeHandle takes a raw pointer at construction, and its
 * destructor and move assignment both go through reset, which calls the matching HandleRelease
 * specialization. A pointer has a single owner as long as the raw handle is wrapped once. A null
 * pointer means nothing is owned, and no release entry is called for it.
 */
#pragma once

#include "parlokit/bindings/library_context.h"

#include "platform/parlo/parlo_abi.h"

#include <utility>

namespace parlokit {

// The release entry of each handle kind the application owns.
template <class H> struct HandleRelease;

// HandleRelease has no general definition, so a handle type without a line below fails to compile
// where its NativeHandle is used instead of leaking at run time.
#define PARLOKIT_HANDLE_RELEASE(TYPE, ENTRY)                                                                 \
    template <> struct HandleRelease<TYPE> {                                                                 \
        static void release(TYPE* handle) { PARLOKIT_ONCE(ENTRY)(handle); }                                  \
    };

PARLOKIT_HANDLE_RELEASE(parlo_string, parlokit_std_string_release_handle)
PARLOKIT_HANDLE_RELEASE(parlo_optional_string, parlokit_String_release_handle_nullable)
PARLOKIT_HANDLE_RELEASE(parlo_ListOf_String, parlokit_bindings_ListOf_String_release_handle)
PARLOKIT_HANDLE_RELEASE(parlo_ListOf_UInt, parlokit_bindings_ListOf_UInt_release_handle)
PARLOKIT_HANDLE_RELEASE(parlo_ListOf_Int, parlokit_bindings_ListOf_Int_release_handle)
PARLOKIT_HANDLE_RELEASE(parlo_MapOf_String_to_String, parlokit_bindings_MapOf_String_to_String_release_handle)
PARLOKIT_HANDLE_RELEASE(parlo_ListOf_bindingsMapOf_String_to_String,
                        parlokit_bindings_ListOf_bindingsMapOf_String_to_String_release_handle)
PARLOKIT_HANDLE_RELEASE(parlo_MapOf_String_to_Int, parlokit_bindings_MapOf_String_to_Int_release_handle)
PARLOKIT_HANDLE_RELEASE(parlo_MapOf_String_to_bindingsListOf_String,
                        parlokit_bindings_MapOf_String_to_bindingsListOf_String_release_handle)
PARLOKIT_HANDLE_RELEASE(
    parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String,
    parlokit_bindings_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String_release_handle)
PARLOKIT_HANDLE_RELEASE(parlo_RendererConfiguration, parlokit_bindings_RendererConfiguration_release_handle)
PARLOKIT_HANDLE_RELEASE(parlo_CallNotifier, parlokit_bindings_CallNotifier_release_handle)
PARLOKIT_HANDLE_RELEASE(parlo_ConfigurationNotifier, parlokit_bindings_ConfigurationNotifier_release_handle)
PARLOKIT_HANDLE_RELEASE(parlo_PresenceNotifier, parlokit_bindings_PresenceNotifier_release_handle)
PARLOKIT_HANDLE_RELEASE(parlo_VideoNotifier, parlokit_bindings_VideoNotifier_release_handle)

#undef PARLOKIT_HANDLE_RELEASE

// Owns one engine handle and releases it when it goes out of scope, on every path.
template <class H> class NativeHandle {
public:
    NativeHandle() = default;
    explicit NativeHandle(H* handle) : _handle(handle) {}
    ~NativeHandle() { reset(); }
    // The source is left null, so its destructor has nothing to release.
    NativeHandle(NativeHandle&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    NativeHandle& operator=(NativeHandle&& other) noexcept {
        // Without this check a self-move would release the handle and then store null.
        if (this != &other) {
            reset();
            _handle = std::exchange(other._handle, nullptr);
        }
        return *this;
    }
    NativeHandle(const NativeHandle&) = delete;
    NativeHandle& operator=(const NativeHandle&) = delete;

    H* get() const { return _handle; }
    // Gives up ownership without calling the engine, so the receiver must release the handle.
    H* release() { return std::exchange(_handle, nullptr); }
    // Releases now; a failing release entry is not the caller's fault, so it is swallowed.
    void reset() noexcept {
        // The member is cleared before the entry runs, so a second reset finds null and cannot
        // release twice.
        if (H* h = std::exchange(_handle, nullptr)) {
            try {
                HandleRelease<H>::release(h);
            } catch (...) {
            }
        }
    }

private:
    H* _handle = nullptr;
};

} // namespace parlokit
