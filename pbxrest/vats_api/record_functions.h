#pragma once

// Defines a record's fromJson, toJson and hashCode in its source file, so the codec's templates are
// instantiated once there rather than in every user. Sources only.

#include "platform/json/json.h"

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

// Request records: written, never read.
#define PBXREST_REQUEST_FUNCTIONS(R)                                                                         \
    platform::Json R::toJson() const {                                                                       \
        return platform::toJson(*this);                                                                      \
    }                                                                                                        \
    std::size_t R::hashCode() const {                                                                        \
        return platform::jsonHash(*this);                                                                    \
    }
