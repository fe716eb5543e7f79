#pragma once

#include "parlokit/bindings/native_types.h"

#include "parlokit/bindings/native_text.h"

#include "platform/parlo/parlo_abi.h"

namespace parlokit {

// Container conversions, one family per kind: `bindings` + kind + FromFfi / ToFfi /
// ReleaseFfiHandle. FromFfi reads the container and leaves its handle to its owner;
// ToFfi makes a new container the caller releases after the engine call. A failing
// element releases everything fetched so far and propagates.

QStringList bindingslistofStringFromFfi(parlo_ListOf_String* handle);
void bindingslistofStringReleaseFfiHandle(parlo_ListOf_String* handle);

UIntList bindingslistofUintFromFfi(parlo_ListOf_UInt* handle);
parlo_ListOf_UInt* bindingslistofUintToFfi(const UIntList& list);
void bindingslistofUintReleaseFfiHandle(parlo_ListOf_UInt* handle);

IntList bindingslistofIntFromFfi(parlo_ListOf_Int* handle);
void bindingslistofIntReleaseFfiHandle(parlo_ListOf_Int* handle);

StringMap bindingsmapofStringToStringFromFfi(parlo_MapOf_String_to_String* handle);
parlo_MapOf_String_to_String* bindingsmapofStringToStringToFfi(const StringMap& map);
void bindingsmapofStringToStringReleaseFfiHandle(parlo_MapOf_String_to_String* handle);

MediaList
bindingslistofBindingsmapofStringToStringFromFfi(parlo_ListOf_bindingsMapOf_String_to_String* handle);
parlo_ListOf_bindingsMapOf_String_to_String*
bindingslistofBindingsmapofStringToStringToFfi(const MediaList& list);
void bindingslistofBindingsmapofStringToStringReleaseFfiHandle(
    parlo_ListOf_bindingsMapOf_String_to_String* handle);

StringIntMap bindingsmapofStringToIntFromFfi(parlo_MapOf_String_to_Int* handle);
void bindingsmapofStringToIntReleaseFfiHandle(parlo_MapOf_String_to_Int* handle);

StringListMap
bindingsmapofStringToBindingslistofStringFromFfi(parlo_MapOf_String_to_bindingsListOf_String* handle);
void bindingsmapofStringToBindingslistofStringReleaseFfiHandle(
    parlo_MapOf_String_to_bindingsListOf_String* handle);

CapabilitiesMap bindingsmapofStringToBindingsmapofStringToBindingslistofStringFromFfi(
    parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String* handle);
void bindingsmapofStringToBindingsmapofStringToBindingslistofStringReleaseFfiHandle(
    parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String* handle);

// The application value of one native value, used by the listener proxies too.
inline QString fromNative(parlo_string* h) {
    return stringFromFfi(h);
}
QStringList fromNative(parlo_ListOf_String* h);
StringMap fromNative(parlo_MapOf_String_to_String* h);
MediaList fromNative(parlo_ListOf_bindingsMapOf_String_to_String* h);
StringIntMap fromNative(parlo_MapOf_String_to_Int* h);
UIntList fromNative(parlo_ListOf_UInt* h);
IntList fromNative(parlo_ListOf_Int* h);
CapabilitiesMap fromNative(parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String* h);

} // namespace parlokit
