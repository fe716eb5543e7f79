// Texts, optional texts and the container families.
#include "platform/parlo/bindings_guard.h"
#include "platform/parlo/handle_registry.h"
#include "platform/parlo/handle_types.h"

#include <iterator>

using namespace platform::parlo;
using platform::parlo::bindings::BadHandle;
using platform::parlo::bindings::guarded;

namespace {

HandleRegistry& registry() {
    return HandleRegistry::instance();
}

// H brings its own handleKind, so the type of the result and the kind asked for can't drift apart.
// Throws BadHandle instead of returning null, so it belongs inside a guarded body.
template <class H> H* container(const void* handle, const char* op) {
    auto* c = registry().get<H>(handle, H::handleKind, op);
    if (!c)
        throw BadHandle{};
    return c;
}

template <class H> IteratorHandle* iterator(const void* handle, const char* op) {
    auto* it = registry().get<IteratorHandle>(handle, HandleKind::Iterator, op);
    if (!it)
        throw BadHandle{};
    // Iterators of all families share HandleKind::Iterator, so that kind can't tell them apart;
    // the container kind noted at creation does. BadHandle is thrown without a text, hence the
    // report before it.
    if (it->containerKind != H::handleKind) {
        registry().report(std::string(op) + ": iterator of a " + handleKindName(it->containerKind) +
                          " used as " + handleKindName(H::handleKind));
        throw BadHandle{};
    }
    return it;
}

// How many elements a walk over the container meets.
template <class H> std::size_t walkedSize(const H& c) {
    // Decided at compile time: handle types without a repeated member take the plain branch. A
    // container with 3 elements and repeated set counts 4, so a walk covers indexes 0 to 3.
    if constexpr (requires { c.repeated; })
        return c.value.size() + (c.repeated ? 1 : 0);
    else
        return c.value.size();
}

// The element the iterator stands on; the container is checked to be alive.
template <class H> auto& current(IteratorHandle* it, const char* op) {
    auto* c = container<H>(it->container, op);
    // The repeated element stands behind the last real one. With 3 elements, index 3 gives it and
    // index 4 falls through to the report. Both returns must have the same type, as auto& allows
    // only one.
    if constexpr (requires { c->repeated; }) {
        if (it->index == c->value.size() && c->repeated)
            return *c->repeated;
    }
    if (it->index >= c->value.size()) {
        registry().report(std::string(op) + ": iterator past the end");
        throw BadHandle{};
    }
    // The iterator keeps a number, not a C++ iterator, so growth of the container can't leave it
    // dangling; an insert into a map can still shift which entry the number means. Without random
    // access, std::next goes step by step from the start, so reading 100 entries in turn takes 0 +
    // 1 + ... + 99 = 4950 steps.
    return *std::next(c->value.begin(), static_cast<std::ptrdiff_t>(it->index));
}

// The overload chosen by the element type decides what a getter returns: numbers pass through,
// while texts, lists and maps are converted to handles, which the caller has to release.
parlo_string* native(const std::string& v) {
    return NativeValues::text(v);
}
uint32_t native(uint32_t v) {
    return v;
}
int32_t native(int32_t v) {
    return v;
}
parlo_MapOf_String_to_String* native(const StringMap& v) {
    return NativeValues::stringMap(v);
}
parlo_ListOf_String* native(const StringList& v) {
    return NativeValues::stringList(v);
}
parlo_MapOf_String_to_bindingsListOf_String* native(const StringListMap& v) {
    return NativeValues::stringListMap(v);
}

// Looks the container up first, so a bad handle yields no iterator. The iterator doesn't keep the
// container alive, so the walk must be over before the container is released.
template <class H> parlo_iterator* makeIterator(const void* handle, const char* op) {
    auto* c = container<H>(handle, op);
    return reinterpret_cast<parlo_iterator*>(registry().adopt(new IteratorHandle(c, H::handleKind)));
}

// A walk asks this first, reads with get, then increments. The size is taken anew on each call, so
// elements added during the walk are counted too.
template <class H> int8_t valid(const void* handle, const void* itHandle, const char* op) {
    auto* c = container<H>(handle, op);
    auto* it = iterator<H>(itHandle, op);
    // The kinds agree by now; this catches an iterator of another container of the same family.
    if (it->container != c) {
        registry().report(std::string(op) + ": iterator of another container");
        throw BadHandle{};
    }
    return it->index < walkedSize(*c) ? 1 : 0;
}

// Has no upper limit: moving past the end is allowed, after which valid gives 0 and current
// refuses.
template <class H> void increment(const void* itHandle, const char* op) {
    auto* it = iterator<H>(itHandle, op);
    ++it->index;
}

} // namespace

PARLO_EXPORT parlo_string* parlokit_std_string_create_handle(const char* utf8) {
    const char* op = __func__;
    return guarded<parlo_string*>(op, [&] {
        auto* handle = new TextHandle;
        // A std::string can't be built from a null pointer, so a null argument is stored as an
        // empty text.
        handle->value = utf8 ? utf8 : "";
        return reinterpret_cast<parlo_string*>(registry().adopt(handle));
    });
}

PARLO_EXPORT const char* parlokit_std_string_get_value(parlo_string* text) {
    const char* op = __func__;
    // The return type is spelled out because nullptr and c_str() would deduce two different types.
    return guarded<const char*>(op, [&]() -> const char* {
        // Doesn't throw BadHandle here: the caller gets null for a handle that isn't found, just
        // as for a null text.
        auto* handle = registry().get<TextHandle>(text, HandleKind::String, op);
        if (!handle || handle->nullValue)
            return nullptr;
        // Points into the handle, so it is valid only until the text is changed or released; copy
        // it before then.
        return handle->value.c_str();
    });
}

PARLO_EXPORT void parlokit_std_string_release_handle(parlo_string* text) {
    const char* op = __func__;
    guarded<void>(op, [&] { registry().release(text, HandleKind::String, op); });
}

PARLO_EXPORT parlo_optional_string* parlokit_String_create_handle_nullable(parlo_string* text) {
    const char* op = __func__;
    return guarded<parlo_optional_string*>(op, [&] {
        // With a null text the value is left as constructed, which is how an absent text is
        // passed, for example as assetDir to startLibrary.
        auto* handle = new OptionalTextHandle;
        if (text) {
            auto* source = registry().get<TextHandle>(text, HandleKind::String, op);
            if (!source) {
                // Not adopted yet, so nothing else would free it once the throw leaves this block.
                delete handle;
                throw BadHandle{};
            }
            handle->value = source->value;
        }
        return reinterpret_cast<parlo_optional_string*>(registry().adopt(handle));
    });
}

PARLO_EXPORT void parlokit_String_release_handle_nullable(parlo_optional_string* text) {
    const char* op = __func__;
    guarded<void>(op, [&] { registry().release(text, HandleKind::OptionalString, op); });
}

// Writes the five functions that each family shares. The iterator's release calls iterator<H> just
// for its check: without it, the function would also accept an iterator of another family, as the
// release itself names only HandleKind::Iterator.
#define PARLO_DEFINE_READ(KIND, H)                                                                           \
    PARLO_EXPORT parlo_iterator* parlokit_bindings_##KIND##_iterator(parlo_##KIND* c) {                      \
        const char* op = __func__;                                                                           \
        return guarded<parlo_iterator*>(op, [&] { return makeIterator<H>(c, op); });                         \
    }                                                                                                        \
    PARLO_EXPORT int8_t parlokit_bindings_##KIND##_iterator_is_valid(parlo_##KIND* c, parlo_iterator* it) {  \
        const char* op = __func__;                                                                           \
        return guarded<int8_t>(op, [&] { return valid<H>(c, it, op); });                                     \
    }                                                                                                        \
    PARLO_EXPORT void parlokit_bindings_##KIND##_iterator_increment(parlo_iterator* it) {                    \
        const char* op = __func__;                                                                           \
        guarded<void>(op, [&] { increment<H>(it, op); });                                                    \
    }                                                                                                        \
    PARLO_EXPORT void parlokit_bindings_##KIND##_iterator_release_handle(parlo_iterator* it) {               \
        const char* op = __func__;                                                                           \
        guarded<void>(op, [&] {                                                                              \
            iterator<H>(it, op);                                                                             \
            registry().release(it, HandleKind::Iterator, op);                                                \
        });                                                                                                  \
    }                                                                                                        \
    PARLO_EXPORT void parlokit_bindings_##KIND##_release_handle(parlo_##KIND* c) {                           \
        const char* op = __func__;                                                                           \
        guarded<void>(op, [&] { registry().release(c, H::handleKind, op); });                                \
    }

#define PARLO_DEFINE_LIST_GET(KIND, H, ELEM)                                                                 \
    PARLO_EXPORT ELEM parlokit_bindings_##KIND##_iterator_get(parlo_iterator* it) {                          \
        const char* op = __func__;                                                                           \
        return guarded<ELEM>(op, [&] { return native(current<H>(iterator<H>(it, op), op)); });               \
    }

// Key and value are fetched by separate calls, and each finds the entry again by its index, so no
// put should come between them.
#define PARLO_DEFINE_MAP_GET(KIND, H, VALUE)                                                                 \
    PARLO_EXPORT parlo_string* parlokit_bindings_##KIND##_iterator_get_key(parlo_iterator* it) {             \
        const char* op = __func__;                                                                           \
        return guarded<parlo_string*>(op,                                                                    \
                                      [&] { return native(current<H>(iterator<H>(it, op), op).first); });    \
    }                                                                                                        \
    PARLO_EXPORT VALUE parlokit_bindings_##KIND##_iterator_get_value(parlo_iterator* it) {                   \
        const char* op = __func__;                                                                           \
        return guarded<VALUE>(op, [&] { return native(current<H>(iterator<H>(it, op), op).second); });       \
    }

// Used for the families that have an insert or put here; the others can only be read and released
// through these functions.
#define PARLO_DEFINE_CREATE(KIND, H)                                                                         \
    PARLO_EXPORT parlo_##KIND* parlokit_bindings_##KIND##_create_handle(void) {                              \
        const char* op = __func__;                                                                           \
        return guarded<parlo_##KIND*>(                                                                       \
            op, [&] { return reinterpret_cast<parlo_##KIND*>(registry().adopt(new H)); });                   \
    }

PARLO_DEFINE_READ(ListOf_String, StringListHandle)
PARLO_DEFINE_LIST_GET(ListOf_String, StringListHandle, parlo_string*)

PARLO_DEFINE_READ(ListOf_UInt, UIntListHandle)
PARLO_DEFINE_LIST_GET(ListOf_UInt, UIntListHandle, uint32_t)
PARLO_DEFINE_CREATE(ListOf_UInt, UIntListHandle)
PARLO_EXPORT void parlokit_bindings_ListOf_UInt_insert(parlo_ListOf_UInt* c, uint32_t element) {
    const char* op = __func__;
    guarded<void>(op, [&] { container<UIntListHandle>(c, op)->value.push_back(element); });
}

PARLO_DEFINE_READ(ListOf_Int, IntListHandle)
PARLO_DEFINE_LIST_GET(ListOf_Int, IntListHandle, int32_t)

PARLO_DEFINE_READ(MapOf_String_to_String, StringMapHandle)
PARLO_DEFINE_MAP_GET(MapOf_String_to_String, StringMapHandle, parlo_string*)
PARLO_DEFINE_CREATE(MapOf_String_to_String, StringMapHandle)
PARLO_EXPORT void parlokit_bindings_MapOf_String_to_String_put(parlo_MapOf_String_to_String* c,
                                                               parlo_string* key, parlo_string* value) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto* map = container<StringMapHandle>(c, op);
        std::string k = bindings::text(key, op);
        // The right side is evaluated before the left, a rule since C++17, so a bad value throws
        // before the key is added. Putting a key twice keeps the later value.
        map->value[k] = bindings::text(value, op);
    });
}

PARLO_DEFINE_READ(ListOf_bindingsMapOf_String_to_String, MapListHandle)
PARLO_DEFINE_LIST_GET(ListOf_bindingsMapOf_String_to_String, MapListHandle, parlo_MapOf_String_to_String*)
PARLO_DEFINE_CREATE(ListOf_bindingsMapOf_String_to_String, MapListHandle)
PARLO_EXPORT void
parlokit_bindings_ListOf_bindingsMapOf_String_to_String_insert(parlo_ListOf_bindingsMapOf_String_to_String* c,
                                                               parlo_MapOf_String_to_String* element) {
    const char* op = __func__;
    guarded<void>(op, [&] {
        auto* list = container<MapListHandle>(c, op);
        // The list stores a map of its own; later puts into element don't reach it.
        list->value.push_back(bindings::stringMap(element, op));
    });
}

// From here on, nested containers are read one level at a time: the capability map gives a map of
// lists, that one gives a list, and the list gives texts. Each level is a handle with its own
// iterator and release.
PARLO_DEFINE_READ(MapOf_String_to_Int, StringIntMapHandle)
PARLO_DEFINE_MAP_GET(MapOf_String_to_Int, StringIntMapHandle, int32_t)

PARLO_DEFINE_READ(MapOf_String_to_bindingsListOf_String, StringListMapHandle)
PARLO_DEFINE_MAP_GET(MapOf_String_to_bindingsListOf_String, StringListMapHandle, parlo_ListOf_String*)

PARLO_DEFINE_READ(MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String, CapabilityMapHandle)
PARLO_DEFINE_MAP_GET(MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String, CapabilityMapHandle,
                     parlo_MapOf_String_to_bindingsListOf_String*)
