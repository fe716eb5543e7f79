#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace talvano {

// One remembered sign-in, kept in the encrypted box "auth_data" under the integer key the
// box gave it when it was added.
struct SavedAuthData {
    QString username;
    QString domain;
    // The password only when "remember" was checked at the last sign-in with this record.
    QString password;
    // Sign-ins with this user name and domain after the first.
    std::int64_t used = 0;
    bool lastUsed = false;
    std::optional<QString> proxy;
    // The record's key in its box; none until it was added.
    std::optional<std::int64_t> key;

    bool operator==(const SavedAuthData&) const = default;
};

} // namespace talvano
