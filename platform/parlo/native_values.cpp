/*
 * Carries values across the C interface in both directions. Going out, a value is copied into a
 * new typed handle, the handle is given to HandleRegistry, and the registered pointer is cast to
 * the opaque type the application sees. Coming in, the registry looks a pointer up under the
 * expected kind and operation name, and the value is copied out of the handle it finds. text and
 * stringMap also ask FaultInjector whether this one result should be spoiled.
 */
#include "platform/parlo/native_values.h"

#include "platform/parlo/fault_injector.h"
#include "platform/parlo/handle_registry.h"

namespace platform::parlo {

namespace {

// Takes the value by copy and moves it into the handle, so the handle shares nothing with the
// engine's own list or map. H fixes both the handle class and, through ValueType, the value it
// accepts.
template <class H> auto* adopt(typename H::ValueType value) {
    return HandleRegistry::instance().adopt(new H(std::move(value)));
}

} // namespace

parlo_string* NativeValues::text(const std::string& value) {
    auto* handle = new TextHandle;
    // The faults are asked in this order and at most one applies: when the null fault is taken,
    // the UTF-8 fault is not asked for this text. In the bad text, C3 opens a two-byte sequence
    // that 28 cannot continue, and FF occurs nowhere in valid UTF-8.
    if (FaultInjector::instance().takeNullText())
        handle->nullValue = true;
    else if (FaultInjector::instance().takeInvalidUtf8())
        handle->value = "\xC3\x28\xFF";
    else
        handle->value = value;
    return reinterpret_cast<parlo_string*>(HandleRegistry::instance().adopt(handle));
}

parlo_ListOf_String* NativeValues::stringList(const StringList& value) {
    return reinterpret_cast<parlo_ListOf_String*>(adopt<StringListHandle>(value));
}
parlo_ListOf_UInt* NativeValues::uintList(const UIntList& value) {
    return reinterpret_cast<parlo_ListOf_UInt*>(adopt<UIntListHandle>(value));
}
parlo_ListOf_Int* NativeValues::intList(const IntList& value) {
    return reinterpret_cast<parlo_ListOf_Int*>(adopt<IntListHandle>(value));
}
parlo_MapOf_String_to_String* NativeValues::stringMap(const StringMap& value) {
    auto* handle = new StringMapHandle(value);
    // The empty test has to come first: an empty map has no first entry to repeat, so begin()
    // could not be dereferenced, and the fault is not asked for at all.
    if (!value.empty() && FaultInjector::instance().takeRepeatedKey())
        handle->repeated.emplace(value.begin()->first, FaultInjector::repeatedValue);
    return reinterpret_cast<parlo_MapOf_String_to_String*>(HandleRegistry::instance().adopt(handle));
}
parlo_ListOf_bindingsMapOf_String_to_String* NativeValues::mapList(const MapList& value) {
    return reinterpret_cast<parlo_ListOf_bindingsMapOf_String_to_String*>(adopt<MapListHandle>(value));
}
parlo_MapOf_String_to_Int* NativeValues::stringIntMap(const StringIntMap& value) {
    return reinterpret_cast<parlo_MapOf_String_to_Int*>(adopt<StringIntMapHandle>(value));
}
parlo_MapOf_String_to_bindingsListOf_String* NativeValues::stringListMap(const StringListMap& value) {
    return reinterpret_cast<parlo_MapOf_String_to_bindingsListOf_String*>(adopt<StringListMapHandle>(value));
}
parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String*
NativeValues::capabilities(const CapabilityMap& value) {
    return reinterpret_cast<parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String*>(
        adopt<CapabilityMapHandle>(value));
}

std::optional<std::string> NativeValues::readText(parlo_string* handle, const char* operation) {
    auto* text = HandleRegistry::instance().get<TextHandle>(handle, HandleKind::String, operation);
    if (!text)
        return std::nullopt;
    // Returns a copy, so the caller's string does not depend on how long the application keeps the
    // handle.
    return text->value;
}

// Two levels of optional keep two cases apart. The outer one is empty when the registry gave no
// handle; the inner one is the handle's own value, so a caller must test the outer level before it
// looks at the inner.
std::optional<std::optional<std::string>> NativeValues::readOptionalText(parlo_optional_string* handle,
                                                                         const char* operation) {
    auto* text =
        HandleRegistry::instance().get<OptionalTextHandle>(handle, HandleKind::OptionalString, operation);
    if (!text)
        return std::nullopt;
    return text->value;
}

std::optional<StringMap> NativeValues::readStringMap(parlo_MapOf_String_to_String* handle,
                                                     const char* operation) {
    auto* map = HandleRegistry::instance().get<StringMapHandle>(handle, HandleKind::MapOf_String_to_String,
                                                                operation);
    if (!map)
        return std::nullopt;
    return map->value;
}

std::optional<MapList> NativeValues::readMapList(parlo_ListOf_bindingsMapOf_String_to_String* handle,
                                                 const char* operation) {
    auto* list = HandleRegistry::instance().get<MapListHandle>(
        handle, HandleKind::ListOf_bindingsMapOf_String_to_String, operation);
    if (!list)
        return std::nullopt;
    return list->value;
}

std::optional<UIntList> NativeValues::readUIntList(parlo_ListOf_UInt* handle, const char* operation) {
    auto* list = HandleRegistry::instance().get<UIntListHandle>(handle, HandleKind::ListOf_UInt, operation);
    if (!list)
        return std::nullopt;
    return list->value;
}

} // namespace platform::parlo
