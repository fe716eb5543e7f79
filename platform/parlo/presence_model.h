/*
 * Declares the model that holds subscriptions, the own note and the record of sent messages, and
 * reports changes through the engine. Scheduled answers capture the model's address, so it has to
 * stay alive and in place until they have run or been dropped.
 */
#pragma once

#include "platform/parlo/value.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>

namespace platform::parlo {

// A forward declaration is enough, since only a reference is held here.
class Engine;

// Own presence, buddy subscriptions and SIP text messages. Callers hold the
// engine lock.
class PresenceModel {
public:
    explicit PresenceModel(Engine& engine) : _engine(engine) {}

    void publish(const std::string& accountId, bool status, const std::string& note);
    void subscribe(const std::string& accountId, const std::string& uri, bool subscribe);
    uint64_t sendMessage(const std::string& accountId, const std::string& to, const StringMap& content);

    // Network side (scenario and control).
    void incomingMessage(const std::string& from, const StringMap& body);
    void buddyChanged(const std::string& uri, int32_t status, const std::string& note);
    void subscriptionState(const std::string& uri, int32_t state);
    void serverError(const std::string& error, const std::string& message);
    bool subscribed(const std::string& uri) const { return _subscriptions.count(uri) != 0; }

    nlohmann::json state() const;

private:
    std::string accountOf(const std::string& uri) const;

    // Not owned; the engine must outlive the model.
    Engine& _engine;
    std::map<std::string, std::string> _subscriptions; // buddy uri -> account id
    std::string _ownNote;
    // Shared by sent and incoming messages: if a message gets 1, its echo can get 2.
    uint64_t _nextMessage = 1;
    // Grows with each accepted message; no method here clears it.
    nlohmann::json _sent = nlohmann::json::array();
};

} // namespace platform::parlo
