/*
 * Supplies macros that write out the member functions a record's header only declares, each body
 * passing the object to the platform codec. A source file includes the record's header, then
 * expands one macro per record inside the record's namespace. The bodies are ordinary, non-inline
 * definitions, so expanding a macro for the same record in two sources, or in a shared header,
 * gives duplicate symbols at link time.
 */
#pragma once

// Defines a record's fromJson, toJson and hashCode in its source file, so the codec's templates are
// instantiated once there rather than in every user. Sources only.

#include "platform/json/json.h"

// PBXREST_RECORD_FUNCTIONS(MediaFile), for example, defines MediaFile::fromJson() as a call to
// platform::fromJson<MediaFile>(json). The platform:: prefix is needed: inside a member, a plain
// toJson would find the member itself, which takes no argument. The class must declare all three
// functions, so a request record without fromJson() does not compile with this macro. Keep //
// comments out of the body, because the backslashes join its lines first and the comment would
// swallow the rest.
#define PBXREST_RECORD_FUNCTIONS(R)                                                                          \
    R R::fromJson(const platform::Json& json) {                                                              \
        return platform::fromJson<R>(json);                                                                  \
    }                                                                                                        \
    platform::Json R::toJson() const {                                                                       \
        return platform::toJson(*this);                                                                      \
    }                                                                                                        \
    std::size_t R::hashCode() const {                                                                        \
        return platform::jsonHash(*this);                                                                    \
    }

// The special members a header declares for a record with many members, defaulted here.
#define PBXREST_VALUE_MEMBERS(R)                                                                             \
    R::R() = default;                                                                                        \
    R::R(const R&) = default;                                                                                \
    R::R(R&&) noexcept = default;                                                                            \
    R& R::operator=(const R&) = default;                                                                     \
    R& R::operator=(R&&) noexcept = default;                                                                 \
    R::~R() = default;

// Request records: written, never read.
#define PBXREST_REQUEST_FUNCTIONS(R)                                                                         \
    platform::Json R::toJson() const {                                                                       \
        return platform::toJson(*this);                                                                      \
    }                                                                                                        \
    std::size_t R::hashCode() const {                                                                        \
        return platform::jsonHash(*this);                                                                    \
    }
