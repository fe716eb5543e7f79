/*
 * Plays the server and the buddies for presence and text messages. Requests from the application
 * change the small state kept here and schedule their answers on the engine after the scenario's
 * answerDelayMs, while the network-side methods emit their events at once. The subscription map
 * links the two: it decides which account an event is reported for, and whether a delayed
 * subscription answer is still wanted. Sent and incoming messages draw their ids from one counter.
 */
#include "platform/parlo/presence_model.h"

#include "platform/parlo/engine.h"
#include "platform/parlo/fault_injector.h"

namespace platform::parlo {

void PresenceModel::publish(const std::string& accountId, bool status, const std::string& note) {
    (void)accountId;
    (void)status;
    // Only the note is kept, one for all accounts, and state() reports it. No event is emitted.
    _ownNote = note;
}

void PresenceModel::subscribe(const std::string& accountId, const std::string& uri, bool subscribe) {
    const Scenario& s = _engine.scenario();
    if (!subscribe) {
        // Ending a subscription that does not exist is silent: no event follows.
        if (_subscriptions.erase(uri) == 0)
            return;
        _engine.after(s.answerDelayMs, [this, accountId, uri] {
            _engine.emit(ListenerKind::Presence, "subscriptionStateChanged", {accountId, uri, int32_t{0}});
        });
        return;
    }
    _subscriptions[uri] = accountId;
    // The buddy's data is picked now and copied into the callback, so the answer shows the
    // scenario as it was when the subscription was made.
    BuddySpec buddy = s.defaultBuddy;
    if (auto it = s.buddies.find(uri); it != s.buddies.end())
        buddy = it->second;
    _engine.after(s.answerDelayMs, [this, accountId, uri, buddy] {
        // The subscription may have ended during the delay; without this check the buddy would be
        // reported active after its removal.
        if (!_subscriptions.count(uri))
            return;
        _engine.emit(ListenerKind::Presence, "subscriptionStateChanged", {accountId, uri, int32_t{1}});
        _engine.emit(ListenerKind::Presence, "newBuddyNotification",
                     {accountId, uri, buddy.status, buddy.note});
    });
}

uint64_t PresenceModel::sendMessage(const std::string& accountId, const std::string& to,
                                    const StringMap& content) {
    // A refused message returns 0, uses up no id and is not recorded. Since ids start at 1, 0
    // cannot be mistaken for a real one.
    if (FaultInjector::instance().takeRefusedMessage())
        return 0;
    uint64_t id = _nextMessage++;
    _sent.push_back({{"id", id}, {"accountId", accountId}, {"to", to}, {"content", content}});
    const Scenario& s = _engine.scenario();
    std::string messageId = std::to_string(id);
    _engine.after(s.answerDelayMs, [this, accountId, to, messageId] {
        _engine.emit(ListenerKind::Configuration, "accountMessageStatusChanged",
                     {accountId, std::string(), messageId, to, int32_t{2}});
    });
    // Only a text/plain part is echoed, and only if the script for this destination asks for it.
    auto text = content.find("text/plain");
    if (text != content.end() && _engine.scenario().farEndFor(to).echo) {
        // The echo's sender is the destination in URI form: "1001" becomes "sip:1001", while
        // "sip:1001" stays as it is.
        std::string from = to.rfind("sip:", 0) == 0 ? to : "sip:" + to;
        StringMap body{{"text/plain", text->second}};
        // Twice the delay places the echo after the status event: with 50 ms, the status is due at
        // 50 and the echo at 100.
        _engine.after(s.answerDelayMs * 2, [this, from, body] { incomingMessage(from, body); });
    }
    return id;
}

void PresenceModel::incomingMessage(const std::string& from, const StringMap& body) {
    std::string messageId = std::to_string(_nextMessage++);
    _engine.emit(ListenerKind::Configuration, "incomingAccountMessage",
                 {_engine.defaultAccount(), from, messageId, body});
}

// A URI without a subscription falls back to the default account.
std::string PresenceModel::accountOf(const std::string& uri) const {
    auto it = _subscriptions.find(uri);
    return it == _subscriptions.end() ? _engine.defaultAccount() : it->second;
}

void PresenceModel::buddyChanged(const std::string& uri, int32_t status, const std::string& note) {
    _engine.emit(ListenerKind::Presence, "newBuddyNotification", {accountOf(uri), uri, status, note});
}

void PresenceModel::subscriptionState(const std::string& uri, int32_t state) {
    // The account must be looked up before the erase, or a closing subscription would be reported
    // for the default account. A state other than 0 does not add a subscription.
    std::string account = accountOf(uri);
    if (state == 0)
        _subscriptions.erase(uri);
    _engine.emit(ListenerKind::Presence, "subscriptionStateChanged", {account, uri, state});
}

void PresenceModel::serverError(const std::string& error, const std::string& message) {
    _engine.emit(ListenerKind::Presence, "serverError", {_engine.defaultAccount(), error, message});
}

nlohmann::json PresenceModel::state() const {
    // Starts as an array so that having no subscriptions gives [] and not null.
    nlohmann::json subscriptions = nlohmann::json::array();
    for (const auto& [uri, account] : _subscriptions)
        subscriptions.push_back(uri);
    return {{"ownNote", _ownNote}, {"subscriptions", subscriptions}, {"sentMessages", _sent}};
}

} // namespace platform::parlo
