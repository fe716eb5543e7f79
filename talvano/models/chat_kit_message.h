#pragma once

#include "platform/json/ordered_json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace talvano {

// The message a chat view shows, in the chat view's own JSON form: "author" ({"firstName", "id"}),
// "createdAt", "id", "showStatus", "status", "type" and "text"; keys without a value are left out.
// Kit statuses beside "delivered": an outgoing message that did not go out, and an incoming one
// that a chat window shows although it could not be stored.
inline constexpr const char* chatStatusNotSent = "error";
inline constexpr const char* chatStatusUnsaved = "unsaved";

struct ChatKitMessage {
    QString authorId;
    std::optional<QString> authorFirstName;
    std::optional<std::int64_t> createdAt; // ms since the epoch
    QString id;
    std::optional<bool> showStatus;
    std::optional<QString> status;
    QString type = QStringLiteral("text");
    QString text;

    bool operator==(const ChatKitMessage&) const = default;
    bool isText() const { return type == QLatin1String("text"); }

    platform::Json toJson() const;
    // Throws platform::JsonDecodeError naming the key that does not fit.
    static ChatKitMessage fromJson(const platform::Json& json);
};

} // namespace talvano
