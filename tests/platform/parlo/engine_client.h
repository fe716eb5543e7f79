#pragma once

#include "parlo_library.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace parlotest {

struct Event {
    std::string listener; // "call", "configuration", "presence", "video"
    std::string slot;
    nlohmann::json args;
};

// Plays the application's side: starts the engine through the C ABI, registers
// four recording listeners and pumps the callback queue. Every handle a callback
// receives is read and released, as the binding does.
class EngineClient {
public:
    // A fresh folder holding sip.yaml with the given content ("" writes no file).
    explicit EngineClient(const std::string& scenarioYaml);
    ~EngineClient();
    EngineClient(const EngineClient&) = delete;
    EngineClient& operator=(const EngineClient&) = delete;

    ParloLibrary& lib;
    int32_t queue = -1;
    parlo_Client* client = nullptr;
    bool started = false;
    std::string folder;

    // Runs queued callbacks; in manual-clock mode moves the clock by stepMs first.
    // Stops when done() holds or after a bounded number of rounds.
    bool pumpUntil(const std::function<bool()>& done, int64_t stepMs = 50, int rounds = 400);
    void pumpFor(int64_t ms, int64_t stepMs = 50);
    int32_t exit();

    // Recorded events (the callbacks ran on the thread that executed them).
    std::vector<Event> events() const;
    std::vector<Event> eventsOf(const std::string& slot) const;
    bool seen(const std::string& slot) const { return !eventsOf(slot).empty(); }
    // State texts of callStateChanged for one call, in order.
    std::vector<std::string> statesOf(const std::string& callId) const;
    void clearEvents();
    // Called for every delivered event; its result is the callback's result.
    std::function<uint8_t(const Event&)> hook;

    // Operations as the application calls them.
    void registerAccount(const std::string& password = "s3cret-Pw");
    std::string place(const std::string& uri, bool video = false);
    bool accept(const std::string& callId);
    bool hangUp(const std::string& id);
    std::map<std::string, std::string> callDetails(const std::string& callId);
    std::vector<std::map<std::string, std::string>> mediaList(const std::string& callId);
    std::vector<std::string> stringList(parlo_ListOf_String* list);
    std::map<std::string, std::string> stringMap(parlo_MapOf_String_to_String* map);
    // Makes the account's codecs of these names, in this order, its active list, as the login does; the
    // names the stack has.
    std::vector<std::string> setActiveCodecs(const std::string& accountId, const std::vector<std::string>& names);
    parlo_MapOf_String_to_String* toNative(const std::map<std::string, std::string>& map);
    parlo_ListOf_bindingsMapOf_String_to_String*
    toNative(const std::vector<std::map<std::string, std::string>>& list);

    uint8_t record(int listener, int slot, nlohmann::json args, bool converted);

private:
    mutable std::mutex _mutex;
    std::vector<Event> _events;
};

std::vector<std::map<std::string, std::string>> audioMedia(bool video);

} // namespace parlotest
