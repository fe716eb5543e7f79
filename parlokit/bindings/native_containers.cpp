/*
 * Copies lists and maps between the engine's handles and the application's containers. Reading
 * walks an engine iterator and converts each element by its handle type, so nested containers are
 * read by the same functions one level down. Writing fills a new engine container under a guard
 * and hands it to the caller, who must release it. Reading never releases the container it was
 * given. Entry points come from the UI thread's per-context cache, so these functions belong on
 * that thread.
 */
#include "parlokit/bindings/native_containers.h"

#include "parlokit/bindings/library_context.h"
#include "parlokit/bindings/native_handle.h"
#include "parlokit/bindings/native_text.h"

namespace parlokit {

namespace {

// Releases an iterator of one kind on every path.
class IteratorGuard {
public:
    using Release = void (*)(parlo_iterator*);
    // Takes over the iterator; the release function is passed in because each container kind has
    // its own entry point for it.
    IteratorGuard(parlo_iterator* it, Release release) : _it(it), _release(release) {}
    ~IteratorGuard() {
        if (_it)
            _release(_it);
    }
    // A copy would release the same iterator twice.
    IteratorGuard(const IteratorGuard&) = delete;
    IteratorGuard& operator=(const IteratorGuard&) = delete;
    parlo_iterator* get() const { return _it; }

private:
    parlo_iterator* _it;
    Release _release;
};

// Reading and owning one element fetched from an iterator.
template <class E> struct Element {
    // The general case serves plain numbers: the value is used as it is and its guard does
    // nothing, so the reading macros need no separate branch for elements without a handle.
    static E convert(E value) { return value; }
    struct Guard {
        explicit Guard(E) {}
    };
};
// Each handle type below pairs its reader with an owning guard. An element type without a
// specialisation would fall into the general case and its handle would not be released.
template <> struct Element<parlo_string*> {
    static QString convert(parlo_string* h) { return stringFromFfi(h); }
    using Guard = NativeHandle<parlo_string>;
};
template <> struct Element<parlo_MapOf_String_to_String*> {
    static StringMap convert(parlo_MapOf_String_to_String* h) {
        return bindingsmapofStringToStringFromFfi(h);
    }
    using Guard = NativeHandle<parlo_MapOf_String_to_String>;
};
template <> struct Element<parlo_ListOf_String*> {
    static QStringList convert(parlo_ListOf_String* h) { return bindingslistofStringFromFfi(h); }
    using Guard = NativeHandle<parlo_ListOf_String>;
};
// Used for the inner maps of a capabilities map; its reader in turn uses the list specialisation
// for the values.
template <> struct Element<parlo_MapOf_String_to_bindingsListOf_String*> {
    static StringListMap convert(parlo_MapOf_String_to_bindingsListOf_String* h) {
        return bindingsmapofStringToBindingslistofStringFromFfi(h);
    }
    using Guard = NativeHandle<parlo_MapOf_String_to_bindingsListOf_String>;
};

// Expands to a lambda that is called at once, so a whole read is one expression. The container
// handle must stay alive throughout, since the validity check takes it on each pass. The element's
// guard is made before the conversion, so a conversion that throws still releases it, and the
// iterator's guard does the same for the iterator. For a list of two, the check succeeds twice and
// fails the third time; an empty list fails at once and gives an empty result.
#define PARLOKIT_READ_LIST(RESULT, KIND, handle)                                                             \
    [&] {                                                                                                    \
        RESULT out;                                                                                          \
        IteratorGuard it(PARLOKIT_ONCE(parlokit_bindings_##KIND##_iterator)(handle),                         \
                         PARLOKIT_ONCE(parlokit_bindings_##KIND##_iterator_release_handle));                 \
        auto valid = PARLOKIT_ONCE(parlokit_bindings_##KIND##_iterator_is_valid);                            \
        auto get = PARLOKIT_ONCE(parlokit_bindings_##KIND##_iterator_get);                                   \
        auto increment = PARLOKIT_ONCE(parlokit_bindings_##KIND##_iterator_increment);                       \
        while (valid(handle, it.get()) != 0) {                                                               \
            auto element = get(it.get());                                                                    \
            using E = decltype(element);                                                                     \
            typename Element<E>::Guard owned(element);                                                       \
            out.push_back(Element<E>::convert(element));                                                     \
            increment(it.get());                                                                             \
        }                                                                                                    \
        return out;                                                                                          \
    }()

// Works like the list reader, with two fetches per pass. The key is owned before the value is
// fetched, so a failing value fetch does not leak it, and the value is owned before either one is
// converted. Both are released at the end of the pass, after the iterator has moved on. Assignment
// through the key means that if a key came twice, the later value would stay.
#define PARLOKIT_READ_MAP(RESULT, KIND, handle)                                                              \
    [&] {                                                                                                    \
        RESULT out;                                                                                          \
        IteratorGuard it(PARLOKIT_ONCE(parlokit_bindings_##KIND##_iterator)(handle),                         \
                         PARLOKIT_ONCE(parlokit_bindings_##KIND##_iterator_release_handle));                 \
        auto valid = PARLOKIT_ONCE(parlokit_bindings_##KIND##_iterator_is_valid);                            \
        auto getKey = PARLOKIT_ONCE(parlokit_bindings_##KIND##_iterator_get_key);                            \
        auto getValue = PARLOKIT_ONCE(parlokit_bindings_##KIND##_iterator_get_value);                        \
        auto increment = PARLOKIT_ONCE(parlokit_bindings_##KIND##_iterator_increment);                       \
        while (valid(handle, it.get()) != 0) {                                                               \
            NativeHandle<parlo_string> key(getKey(it.get()));                                                \
            auto value = getValue(it.get());                                                                 \
            using V = decltype(value);                                                                       \
            typename Element<V>::Guard ownedValue(value);                                                    \
            QString k = stringFromFfi(key.get());                                                            \
            out[k] = Element<V>::convert(value);                                                             \
            increment(it.get());                                                                             \
        }                                                                                                    \
        return out;                                                                                          \
    }()

} // namespace

// The handle stays with the caller, also when reading throws; the matching release function below
// is a separate step.
QStringList bindingslistofStringFromFfi(parlo_ListOf_String* handle) {
    return PARLOKIT_READ_LIST(QStringList, ListOf_String, handle);
}
void bindingslistofStringReleaseFfiHandle(parlo_ListOf_String* handle) {
    PARLOKIT_ONCE(parlokit_bindings_ListOf_String_release_handle)(handle);
}

// The elements are plain numbers, so the general Element applies and only the iterator needs
// releasing.
UIntList bindingslistofUintFromFfi(parlo_ListOf_UInt* handle) {
    return PARLOKIT_READ_LIST(UIntList, ListOf_UInt, handle);
}
parlo_ListOf_UInt* bindingslistofUintToFfi(const UIntList& list) {
    // Held by a guard while it is filled: if looking up the insert entry fails, the new list is
    // released rather than leaked.
    NativeHandle<parlo_ListOf_UInt> out(PARLOKIT_ONCE(parlokit_bindings_ListOf_UInt_create_handle)());
    auto insert = PARLOKIT_ONCE(parlokit_bindings_ListOf_UInt_insert);
    for (uint32_t value : list)
        insert(out.get(), value);
    // Gives up the guard's ownership; from here the caller has to release the handle, as
    // ArgumentHandles does after an engine call.
    return out.release();
}
void bindingslistofUintReleaseFfiHandle(parlo_ListOf_UInt* handle) {
    PARLOKIT_ONCE(parlokit_bindings_ListOf_UInt_release_handle)(handle);
}

IntList bindingslistofIntFromFfi(parlo_ListOf_Int* handle) {
    return PARLOKIT_READ_LIST(IntList, ListOf_Int, handle);
}
void bindingslistofIntReleaseFfiHandle(parlo_ListOf_Int* handle) {
    PARLOKIT_ONCE(parlokit_bindings_ListOf_Int_release_handle)(handle);
}

StringMap bindingsmapofStringToStringFromFfi(parlo_MapOf_String_to_String* handle) {
    return PARLOKIT_READ_MAP(StringMap, MapOf_String_to_String, handle);
}
// An empty map still gives a real handle, to a map without entries, and the caller owns it.
parlo_MapOf_String_to_String* bindingsmapofStringToStringToFfi(const StringMap& map) {
    NativeHandle<parlo_MapOf_String_to_String> out(
        PARLOKIT_ONCE(parlokit_bindings_MapOf_String_to_String_create_handle)());
    auto put = PARLOKIT_ONCE(parlokit_bindings_MapOf_String_to_String_put);
    for (const auto& [k, v] : map) {
        // Temporary handles, released at the end of each pass once put has returned. If making the
        // value fails, the key is still released, and so is the unfinished map.
        NativeHandle<parlo_string> key(stringToFfi(k));
        NativeHandle<parlo_string> value(stringToFfi(v));
        put(out.get(), key.get(), value.get());
    }
    return out.release();
}
void bindingsmapofStringToStringReleaseFfiHandle(parlo_MapOf_String_to_String* handle) {
    PARLOKIT_ONCE(parlokit_bindings_MapOf_String_to_String_release_handle)(handle);
}

// Each element is itself a map handle: its Element specialisation calls the string map reader, and
// its guard releases it before the next one is fetched.
MediaList
bindingslistofBindingsmapofStringToStringFromFfi(parlo_ListOf_bindingsMapOf_String_to_String* handle) {
    return PARLOKIT_READ_LIST(MediaList, ListOf_bindingsMapOf_String_to_String, handle);
}
parlo_ListOf_bindingsMapOf_String_to_String*
bindingslistofBindingsmapofStringToStringToFfi(const MediaList& list) {
    NativeHandle<parlo_ListOf_bindingsMapOf_String_to_String> out(
        PARLOKIT_ONCE(parlokit_bindings_ListOf_bindingsMapOf_String_to_String_create_handle)());
    auto insert = PARLOKIT_ONCE(parlokit_bindings_ListOf_bindingsMapOf_String_to_String_insert);
    for (const StringMap& map : list) {
        // Each inner map is built complete, inserted, then released here; only the outer list's
        // handle goes to the caller. A failure halfway releases the current inner map and the
        // outer list.
        NativeHandle<parlo_MapOf_String_to_String> element(bindingsmapofStringToStringToFfi(map));
        insert(out.get(), element.get());
    }
    return out.release();
}
void bindingslistofBindingsmapofStringToStringReleaseFfiHandle(
    parlo_ListOf_bindingsMapOf_String_to_String* handle) {
    PARLOKIT_ONCE(parlokit_bindings_ListOf_bindingsMapOf_String_to_String_release_handle)(handle);
}

// Keys are string handles to release, while the values are plain numbers with nothing to own.
StringIntMap bindingsmapofStringToIntFromFfi(parlo_MapOf_String_to_Int* handle) {
    return PARLOKIT_READ_MAP(StringIntMap, MapOf_String_to_Int, handle);
}
void bindingsmapofStringToIntReleaseFfiHandle(parlo_MapOf_String_to_Int* handle) {
    PARLOKIT_ONCE(parlokit_bindings_MapOf_String_to_Int_release_handle)(handle);
}

StringListMap
bindingsmapofStringToBindingslistofStringFromFfi(parlo_MapOf_String_to_bindingsListOf_String* handle) {
    return PARLOKIT_READ_MAP(StringListMap, MapOf_String_to_bindingsListOf_String, handle);
}
void bindingsmapofStringToBindingslistofStringReleaseFfiHandle(
    parlo_MapOf_String_to_bindingsListOf_String* handle) {
    PARLOKIT_ONCE(parlokit_bindings_MapOf_String_to_bindingsListOf_String_release_handle)(handle);
}

// Three levels deep: each value is a map handle read by the function above, whose own values are
// list handles read by the string list reader. One outer key holding two inner keys therefore
// opens one outer iterator, one inner map iterator and two list iterators, each released when its
// level is done.
CapabilitiesMap bindingsmapofStringToBindingsmapofStringToBindingslistofStringFromFfi(
    parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String* handle) {
    return PARLOKIT_READ_MAP(CapabilitiesMap, MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String,
                             handle);
}
void bindingsmapofStringToBindingsmapofStringToBindingslistofStringReleaseFfiHandle(
    parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String* handle) {
    PARLOKIT_ONCE(
        parlokit_bindings_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String_release_handle)
    (handle);
}

// The overloads from here on let templates such as readResult and convertArg pick the reader from
// the handle's type. They only read: the release is left to the caller's NativeHandle or
// CallbackHandles, so releasing here as well would free the handle twice.
QStringList fromNative(parlo_ListOf_String* h) {
    return bindingslistofStringFromFfi(h);
}
StringMap fromNative(parlo_MapOf_String_to_String* h) {
    return bindingsmapofStringToStringFromFfi(h);
}
MediaList fromNative(parlo_ListOf_bindingsMapOf_String_to_String* h) {
    return bindingslistofBindingsmapofStringToStringFromFfi(h);
}
StringIntMap fromNative(parlo_MapOf_String_to_Int* h) {
    return bindingsmapofStringToIntFromFfi(h);
}
UIntList fromNative(parlo_ListOf_UInt* h) {
    return bindingslistofUintFromFfi(h);
}
IntList fromNative(parlo_ListOf_Int* h) {
    return bindingslistofIntFromFfi(h);
}
CapabilitiesMap fromNative(parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String* h) {
    return bindingsmapofStringToBindingsmapofStringToBindingslistofStringFromFfi(h);
}

} // namespace parlokit
