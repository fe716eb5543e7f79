#pragma once

#include "platform/parlo/handle.h"
#include "platform/parlo/value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::parlo {

struct TextHandle : Handle {
    TextHandle() : Handle(HandleKind::String) {}
    std::string value;
    bool nullValue = false; // fault injection: get_value yields no pointer
};

struct OptionalTextHandle : Handle {
    OptionalTextHandle() : Handle(HandleKind::OptionalString) {}
    std::optional<std::string> value;
};

template <class T, HandleKind K> struct ContainerHandle : Handle {
    static constexpr HandleKind handleKind = K;
    using ValueType = T;
    ContainerHandle() : Handle(K) {}
    explicit ContainerHandle(T v) : Handle(K), value(std::move(v)) {}
    T value;
};

using StringListHandle = ContainerHandle<StringList, HandleKind::ListOf_String>;
using UIntListHandle = ContainerHandle<UIntList, HandleKind::ListOf_UInt>;
using IntListHandle = ContainerHandle<IntList, HandleKind::ListOf_Int>;
// A text map; `repeated` (a fault the tests switch on) is walked after the map's own
// entries, so that one key comes twice as it may from a real engine.
struct StringMapHandle : ContainerHandle<StringMap, HandleKind::MapOf_String_to_String> {
    using ContainerHandle<StringMap, HandleKind::MapOf_String_to_String>::ContainerHandle;
    std::optional<StringMap::value_type> repeated;
};
using MapListHandle = ContainerHandle<MapList, HandleKind::ListOf_bindingsMapOf_String_to_String>;
using StringIntMapHandle = ContainerHandle<StringIntMap, HandleKind::MapOf_String_to_Int>;
using StringListMapHandle = ContainerHandle<StringListMap, HandleKind::MapOf_String_to_bindingsListOf_String>;
using CapabilityMapHandle =
    ContainerHandle<CapabilityMap, HandleKind::MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String>;

// Walks a container by position; the container must outlive it.
struct IteratorHandle : Handle {
    IteratorHandle(const Handle* c, HandleKind ck)
        : Handle(HandleKind::Iterator), container(c), containerKind(ck) {}
    const Handle* container;
    HandleKind containerKind;
    std::size_t index = 0;
};

struct RendererConfigurationHandle : Handle {
    RendererConfigurationHandle() : Handle(HandleKind::RendererConfiguration) {}
    int32_t width = 0;
    int32_t height = 0;
    int32_t fps = 0;
};

struct ClientHandle : Handle {
    ClientHandle() : Handle(HandleKind::Client) {}
    int32_t queueId = -1;
    void* object = nullptr;
};

} // namespace platform::parlo
