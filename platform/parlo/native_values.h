#pragma once

#include "platform/parlo/handle_types.h"
#include "platform/parlo/parlo_abi.h"
#include "platform/parlo/value.h"

#include <optional>
#include <string>

namespace platform::parlo {

// Turns engine values into fresh handles for the application (which then owns
// them) and reads the application's argument handles into engine values.
class NativeValues {
public:
    // Engine-made texts honour the armed text faults.
    static parlo_string* text(const std::string& value);
    static parlo_ListOf_String* stringList(const StringList& value);
    static parlo_ListOf_UInt* uintList(const UIntList& value);
    static parlo_ListOf_Int* intList(const IntList& value);
    static parlo_MapOf_String_to_String* stringMap(const StringMap& value);
    static parlo_ListOf_bindingsMapOf_String_to_String* mapList(const MapList& value);
    static parlo_MapOf_String_to_Int* stringIntMap(const StringIntMap& value);
    static parlo_MapOf_String_to_bindingsListOf_String* stringListMap(const StringListMap& value);
    static parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String*
    capabilities(const CapabilityMap& value);

    // Argument handles: nullopt after the misuse was reported.
    static std::optional<std::string> readText(parlo_string* handle, const char* operation);
    static std::optional<std::optional<std::string>> readOptionalText(parlo_optional_string* handle,
                                                                      const char* operation);
    static std::optional<StringMap> readStringMap(parlo_MapOf_String_to_String* handle,
                                                  const char* operation);
    static std::optional<MapList> readMapList(parlo_ListOf_bindingsMapOf_String_to_String* handle,
                                              const char* operation);
    static std::optional<UIntList> readUIntList(parlo_ListOf_UInt* handle, const char* operation);
};

} // namespace platform::parlo
