#pragma once

// The JSON record codec; include this one header.
//
// Record: a plain struct with one table of its fields (key, kind, member), declared once:
//
//   struct MediaFile {
//       MediaType mediaType = MediaType::swaggerGeneratedUnknown;
//       bool useCallToRecord = false;
//       QString name;
//       bool operator==(const MediaFile&) const = default;
//       static auto jsonFields() {
//           namespace f = platform::field; // qualified: members may be called "text" or "flag"
//           return platform::record("MediaFile", f::enumeration("mediaType", &MediaFile::mediaType),
//                                   f::flag("useCallToRecord", &MediaFile::useCallToRecord),
//                                   f::text("name", &MediaFile::name));
//       }
//   };
//   auto file = platform::fromJson<MediaFile>(json);      // or fromJsonText<QList<MediaFile>>(bytes)
//   platform::Json out = platform::toJson(file);          // every written key, declaration order
//   std::size_t h = platform::jsonHash(file);
//
// A record with a JSON value field (requiredValue) declares its equality through recordEquals(),
// so objects inside compare key by key whatever their order.
//
// Field modifiers: .readOnly() (read, not written), .readFrom("other_key"), .within("s112")
// (read from a nested object, not written), .notCompared() (left out of recordEquals() and
// jsonHash()), .omitWhenNull().
//
// Enumeration: next to the enum, `constexpr auto jsonEnumTable(E)` returning lenientEnum<E>(...),
// strictEnum<E>(...) or integerEnum<E>(...) (enum_table.h). Union: a std::variant of records and,
// next to them, `constexpr auto jsonUnionTable(std::type_identity<V>)` returning unionTable<V>(...)
// (json_union.h).

#include "platform/json/date_time_json.h"
#include "platform/json/enum_table.h"
#include "platform/json/json_decode_error.h"
#include "platform/json/json_error.h"
#include "platform/json/json_hash.h"
#include "platform/json/json_parse_error.h"
#include "platform/json/json_text.h"
#include "platform/json/json_union.h"
#include "platform/json/ordered_json.h"
#include "platform/json/record_codec.h"
#include "platform/json/record_fields.h"
#include "platform/json/value_codec.h"
