#pragma once

#include "platform/json/ordered_json.h"

#include <QString>

#include <cstdint>

namespace talvano {

// One chat's unread count as the account's unread list keeps it (type id 7 in the store).
struct UnreadChat {
    QString id; // chat id
    std::int64_t unreadMessageCount = 0;

    bool operator==(const UnreadChat&) const = default;
    auto operator<=>(const UnreadChat& other) const {
        if (const auto order = id.compare(other.id); order != 0) {
            return order <=> 0;
        }
        return unreadMessageCount <=> other.unreadMessageCount;
    }

    platform::Json toJson() const {
        platform::Json json = platform::Json::object();
        json["id"] = id;
        json["unreadMessageCount"] = unreadMessageCount;
        return json;
    }
};

} // namespace talvano
