#pragma once

#include "talvano/models/chat_message.h"

#include <QString>
#include <QStringList>

#include <map>
#include <set>

namespace platform {
class Logger;
}

namespace talvano {

// The SIP transport of chat messages: text messages through the engine's account "talvano".
class SipBackend {
public:
    // False, with nothing sent, for a message that is not a text message. Else the body
    // {"text/plain": text} goes to every target (login + "@" + domain); the result is whether
    // the engine took it for every one of them (false without any target). A login that could
    // break the SIP request (control characters, spaces, "@") is left out with an error line.
    static bool sendMessage(const ChatMessage& ref, const std::set<QString>& targets,
                            const QString& domainName, platform::Logger& log);
    static QStringList convertIdsToFullUsernames(const std::set<QString>& targets, const QString& domainName);
    // Whether the engine took the message for every destination (it gives 0 for one it refused).
    static bool sendSipMessage(const QStringList& destinations, const std::map<QString, QString>& body,
                               platform::Logger& log);
};

} // namespace talvano
