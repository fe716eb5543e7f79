#pragma once

// Chat messages as the chat store keeps them, for the chat tests.

#include "talvano/models/chat_message.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace testsupport {

// A message from the colleague "Ann" (author 42).
inline talvano::SipMessage remoteText(const QString& id, const QString& text,
                                      std::int64_t at = 1700000000000) {
    talvano::ChatKitMessage shown;
    shown.authorId = QStringLiteral("42");
    shown.authorFirstName = QStringLiteral("Ann");
    shown.createdAt = at;
    shown.id = id;
    shown.text = text;
    return talvano::SipMessage::make(QDateTime::fromMSecsSinceEpoch(at), shown, talvano::MessageType::remote);
}

} // namespace testsupport
