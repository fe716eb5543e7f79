/*
 * Keeps a bounded, numbered log in memory. record and note both pass their JSON through redact,
 * stamp it with the next sequence number and append it under the mutex, while entries returns
 * copies of what is newer than a given number. redact walks the JSON recursively and asks
 * isSecretKey about each object key it meets.
 */
#include "platform/parlo/journal.h"

#include <algorithm>
#include <cctype>

namespace platform::parlo {

namespace {
constexpr std::size_t maxEntries = 20000;
constexpr const char* mask = "********";
} // namespace

bool Journal::isSecretKey(const std::string& key) {
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // A digest hash signs in as well as the password it is made from.
    return lower.find("password") != std::string::npos || lower.find("passwd") != std::string::npos ||
           lower.find("secret") != std::string::npos || lower == "account.hash";
}

nlohmann::json Journal::redact(nlohmann::json value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            // A match replaces the whole value, even an object or array, so nothing below a secret
            // key is visited or kept.
            if (isSecretKey(it.key()))
                it.value() = mask;
            else
                it.value() = redact(std::move(it.value()));
        }
    } else if (value.is_array()) {
        for (auto& element : value)
            element = redact(std::move(element));
    }
    return value;
}

void Journal::record(const std::string& operation, int32_t queueId, nlohmann::json args) {
    std::lock_guard lock(_mutex);
    _entries.push_back(
        {{"seq", ++_sequence}, {"op", operation}, {"queue", queueId}, {"args", redact(std::move(args))}});
    // Each call adds one entry, so dropping one from the front is enough to hold the limit.
    if (_entries.size() > maxEntries)
        _entries.pop_front();
}

void Journal::note(const std::string& what, nlohmann::json details) {
    std::lock_guard lock(_mutex);
    _entries.push_back({{"seq", ++_sequence}, {"engine", what}, {"args", redact(std::move(details))}});
    if (_entries.size() > maxEntries)
        _entries.pop_front();
}

nlohmann::json Journal::entries(uint64_t since) const {
    std::lock_guard lock(_mutex);
    nlohmann::json out = nlohmann::json::array();
    for (const auto& entry : _entries) {
        // A reader passes the last number it saw: with 5, 6 and 7 held, since 5 returns 6 and 7.
        // Numbers start at 1, so the default 0 returns everything still held.
        if (entry["seq"].get<uint64_t>() > since)
            out.push_back(entry);
    }
    return out;
}

void Journal::clear() {
    std::lock_guard lock(_mutex);
    // _sequence is not reset, so a number a reader remembered before the clear still works as its
    // since value.
    _entries.clear();
}

} // namespace platform::parlo
