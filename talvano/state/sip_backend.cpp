/*
 * Sends the text of a chat message to a set of SIP logins through the engine. sendMessage filters
 * the message kind and the logins, convertIdsToFullUsernames turns the remaining logins into
 * addresses, and sendSipMessage hands the engine one message per address. The class keeps no
 * state, so the returned bool and the log lines are the only trace of a partial failure.
 */
#include "talvano/state/sip_backend.h"

#include "parlokit/bindings/configuration_controller.h"
#include "platform/async/spawn.h"
#include "platform/log/logger.h"
#include "talvano/utils/number_conversion.h"

#include <exception>

namespace talvano {

bool SipBackend::sendMessage(const ChatMessage& ref, const std::set<QString>& targets,
                             const QString& domainName, platform::Logger& log) {
    if (!isSipMessage(ref)) {
        return true; // the second kind's transport sends nothing
    }
    const ChatKitMessage& shown = chatMessageFields(ref).messageForUI;
    if (!shown.isText()) {
        return false;
    }
    std::set<QString> safe;
    for (const QString& login : targets) {
        // A login holding "@" would become an address with two of them once the domain is
        // appended, so it is dropped here, before the conversion.
        if (login.isEmpty() || !isSafeCallTarget(login) || login.contains(QLatin1Char('@'))) {
            log.error(QStringLiteral("chat: a target login that is not a plain user name was left out"));
            continue;
        }
        safe.insert(login);
    }
    // A dropped login makes the whole result false, but the others still get the message: for
    // "101" and "a@b" the text goes to 101 and the caller sees false. With no login left the
    // destination list is empty and nothing is sent.
    if (safe.empty() || safe.size() != targets.size()) {
        sendSipMessage(convertIdsToFullUsernames(safe, domainName),
                       {{QStringLiteral("text/plain"), shown.text}}, log);
        return false;
    }
    return sendSipMessage(convertIdsToFullUsernames(safe, domainName),
                          {{QStringLiteral("text/plain"), shown.text}}, log);
}

QStringList SipBackend::convertIdsToFullUsernames(const std::set<QString>& targets,
                                                  const QString& domainName) {
    QStringList out;
    for (const QString& login : targets) {
        out << login + QStringLiteral("@") + domainName;
    }
    return out;
}

bool SipBackend::sendSipMessage(const QStringList& destinations, const std::map<QString, QString>& body,
                                platform::Logger& log) {
    parlokit::StringMap content;
    for (const auto& [key, value] : body) {
        content[key] = value;
    }
    bool all = true;
    for (const QString& destination : destinations) {
        try {
            if (parlokit::ConfigurationController::sendTextMessage(QStringLiteral("talvano"), destination,
                                                                   content) == 0) {
                log.error(QStringLiteral("chat: the engine refused a text message"));
                all = false;
            }
        } catch (...) {
            // A throw is logged and counted like a refusal, so one bad destination does not stop
            // the loop for those after it.
            platform::logFailure(log, QStringLiteral("chat: sendTextMessage"), std::current_exception());
            all = false;
        }
    }
    return all;
}

} // namespace talvano
