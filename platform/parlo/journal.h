#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace platform::parlo {

// Every operation the application called, with its decoded arguments and queue
// id, and every notable engine decision. Secrets are masked before they are kept.
class Journal {
public:
    void record(const std::string& operation, int32_t queueId, nlohmann::json args);
    void note(const std::string& what, nlohmann::json details);
    nlohmann::json entries(uint64_t since = 0) const;
    void clear();

    // Masks the value of every key that names a password or its hash, at any depth.
    static nlohmann::json redact(nlohmann::json value);
    static bool isSecretKey(const std::string& key);

private:
    mutable std::mutex _mutex;
    std::deque<nlohmann::json> _entries;
    uint64_t _sequence = 0;
};

} // namespace platform::parlo
