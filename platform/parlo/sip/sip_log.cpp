/*
 * Passes the stack's log messages to the application's host, with credentials blanked out. The
 * stack calls a hook for a message, which maps its level, masks its text and hands it to the
 * current host. The host and the list of secrets are shared under one mutex, so a secret has to be
 * added before the message that contains it is written.
 */
#include "platform/parlo/sip/sip_log.h"

#include <linphone/core.h>
#include <linphone/logging.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <sstream>

namespace platform::parlo::sip {

namespace {

std::mutex logMutex;
SipHost* logHost = nullptr;
std::set<std::string> secrets;

// The text is lowercased but the prefix is not, so the prefix must be given in lower case.
bool startsWithNoCase(const std::string& s, std::size_t at, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i) {
        if (at + i >= s.size() ||
            std::tolower(static_cast<unsigned char>(s[at + i])) != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

void written(LinphoneLoggingService*, const char* domain, LinphoneLogLevel level, const char* message) {
    std::lock_guard lock(logMutex);
    if (!logHost || !message)
        return;
    SipLogLevel mapped = level == LinphoneLogLevelError || level == LinphoneLogLevelFatal ? SipLogLevel::error
                         : level == LinphoneLogLevelWarning                              ? SipLogLevel::warning
                         : level == LinphoneLogLevelMessage                              ? SipLogLevel::info
                                                                                         : SipLogLevel::debug;
    // The host is called with the lock held: calling addSecret or logTo from its log would
    // deadlock.
    logHost->log(std::string(domain ? domain : "sip") + ": " + masked(message), mapped);
}

LinphoneLogLevel levelOf(const std::string& level) {
    if (level == "debug")
        return LinphoneLogLevelDebug;
    if (level == "message")
        return LinphoneLogLevelMessage;
    if (level == "error")
        return LinphoneLogLevelError;
    return LinphoneLogLevelWarning;
}

} // namespace

// Takes no lock itself, since written already holds it. A final line break is not kept.
std::string masked(const std::string& message) {
    std::string out;
    std::istringstream lines(message);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        if (!first)
            out += '\n';
        first = false;
        std::size_t at = line.find_first_not_of(" \t");
        if (at != std::string::npos &&
            (startsWithNoCase(line, at, "authorization:") || startsWithNoCase(line, at, "proxy-authorization:"))) {
            line = line.substr(0, line.find(':', at) + 1) + " ********";
            // Cutting the header's value also cut the '\r' that getline leaves in place.
            if (!message.empty() && line.back() != '\r' && message.find('\r') != std::string::npos)
                line += '\r';
        }
        out += line;
    }
    for (const auto& secret : secrets) {
        // The search resumes after the 8 asterisks: a hit at 5 continues at 13, so the mask is not
        // searched again.
        for (std::size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 8))
            out.replace(at, secret.size(), "********");
    }
    return out;
}

void addSecret(const std::string& secret) {
    std::lock_guard lock(logMutex);
    // An empty secret would match everywhere and keep the masking loop from ending.
    if (secret.size() >= 3)
        secrets.insert(secret);
}

// A null host silences the log. Once this returns, the previous host gets no more messages.
void logTo(SipHost* host, const std::string& level) {
    static bool installed = false;
    LinphoneLoggingService* service = linphone_logging_service_get();
    {
        std::lock_guard lock(logMutex);
        logHost = host;
        if (!installed) {
            installed = true;
            LinphoneLoggingServiceCbs* cbs = linphone_factory_create_logging_service_cbs(linphone_factory_get());
            linphone_logging_service_cbs_set_log_message_written(cbs, &written);
            linphone_logging_service_add_callbacks(service, cbs);
            linphone_logging_service_cbs_unref(cbs);
        }
    }
    linphone_logging_service_set_log_level(service, levelOf(level));
}

} // namespace platform::parlo::sip
