#pragma once

// The steps of the application's sign-in for alice of the registrar's users, shared by the SIP benchmarks.
#include "engine_client.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace talvanobench {

// addAccount "talvano" from the engine's template with alice's keys (extra on top), the codecs by name
// when given, then REGISTER.
inline void addAlice(parlotest::EngineClient& client, const std::string& route,
                     const std::map<std::string, std::string>& extra, const std::vector<std::string>& codecs = {}) {
    auto& lib = client.lib;
    auto* type = lib.text("SIP");
    auto details =
        client.stringMap(lib.parlokit_bindings_ConfigurationController_getAccountTemplate__String(client.queue, type));
    lib.parlokit_std_string_release_handle(type);
    details["Account.type"] = "SIP";
    details["Account.username"] = "alice";
    details["Account.hostname"] = "talvano.test";
    details["Account.password"] = "alice-Secret-1";
    details["Account.routeset"] = route;
    for (const auto& [key, value] : extra)
        details[key] = value;
    auto* map = client.toNative(details);
    auto* id = lib.text("talvano");
    lib.takeText(
        lib.parlokit_bindings_ConfigurationController_addAccount__MapOf_String_to_String_String(client.queue, map, id));
    lib.parlokit_bindings_MapOf_String_to_String_release_handle(map);
    if (!codecs.empty())
        client.setActiveCodecs("talvano", codecs);
    lib.parlokit_bindings_ConfigurationController_sendRegister__String_Boolean(client.queue, id, 1);
    lib.parlokit_std_string_release_handle(id);
}

inline bool registered(const parlotest::EngineClient& client) {
    for (const auto& e : client.eventsOf("registrationStateChanged"))
        if (e.args[1] == "REGISTERED")
            return true;
    return false;
}

inline bool reached(const parlotest::EngineClient& client, const std::string& id, const char* state) {
    const auto states = client.statesOf(id);
    return std::find(states.begin(), states.end(), state) != states.end();
}

} // namespace talvanobench
