#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "talvano/models/contact.h"
#include "talvano/models/contact_group.h"
#include "talvano/styles/design.h"

#include <QHash>
#include <QString>

#include <cstdint>

class QPainter;
class QRect;

namespace talvano {

// The chat store's unread counts by chat id, as a contact list reads them once for all its rows.
using UnreadByChat = QHash<QString, std::int64_t>;

// The unread-messages badge of a contact's chat: the message picture in the alert red with the
// count; nothing while the count is 0. A tap on it opens the chat (the row's action). The rows
// that hold it paint it.
class NewContactMessage {
public:
    // Only domain users have chats.
    static std::int64_t count(const UnreadByChat& unread, const Contact& contact);
    static void paint(QPainter& painter, const QRect& box, std::int64_t count, Design design);
};

// The same badge for a group: the unread counts of its members summed; no tap action.
class NewGroupMessage {
public:
    static std::int64_t count(const UnreadByChat& unread, const ContactGroup& group);
    static void paint(QPainter& painter, const QRect& box, std::int64_t count, Design design) {
        NewContactMessage::paint(painter, box, count, design);
    }
};

} // namespace talvano
