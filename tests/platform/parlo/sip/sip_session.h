#pragma once

// A SIP engine opened through the bindings' real dlopen path, signed in to Kamailio on 127.0.0.1, with
// SIPp far ends; everything started by the test and ended with it.
#include "../engine_client.h"
#include "far_ends.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace parlotest {

// The passwords of the registrar's test users.
inline const std::string alicePassword = "alice-Secret-1";
inline const std::string bobPassword = "bob-Secret-2";

// The engine's configuration file for the tests: any free SIP port, files instead of sound cards.
std::string sipYaml(const std::string& extra = "");
std::string fileText(const std::filesystem::path& path);

class SipSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void startEngine(const std::string& yaml = sipYaml());
    // Runs the engine's callbacks until done() holds; false after timeoutMs.
    bool pump(const std::function<bool()>& done, int timeoutMs = 10000);

    // The registrar as the outbound proxy, as the login's route set names it.
    std::string route() const;
    // The engine's template with the keys the login sets for user at host, without a route set.
    std::map<std::string, std::string> loginDetails(const std::string& user, const std::string& host,
                                                    const std::string& password);
    // addAccount "talvano" with these keys.
    void addAccount(const std::map<std::string, std::string>& details);
    void sendRegister();
    // The login's keys through the registrar, addAccount "talvano" and REGISTER; true once "REGISTERED".
    bool signIn(const std::string& user, const std::string& password);
    // Alice signed in, or the test fails.
    void signInAlice();
    void setAccountActive(bool active);
    std::vector<std::string> registrationStates() const;

    // sendTextMessage from "talvano"; the message's id, 0 when it was refused.
    uint64_t sendTextMessage(const std::string& to, const std::map<std::string, std::string>& body);

    bool callReached(const std::string& id, const std::string& state) const;
    bool requestMediaChange(const std::string& callId, const std::vector<std::map<std::string, std::string>>& media);
    // applySettings of our engine's camera with this size.
    void applyCameraSize(const std::string& device, const std::string& size);

    // SIPp with a scenario (a file of tests/fixtures/sipp, or a path) as a client of the registrar (service: the user it
    // addresses) or, without a service, as the far end "uas" behind it.
    // Its log actions go to sippActions().
    bool startSipp(const std::string& scenario, const std::string& service,
                   const std::vector<std::string>& extra = {});
    std::string sippActions() const;
    int sippExit() { return farEnd.waitExit(30000); }
    // Its output, errors and messages, for a failure's report.
    std::string sippLog() const;

    std::string folder;
    int uasPort = 0;
    Registrar registrar;
    ChildProcess farEnd;
    std::unique_ptr<EngineClient> client;
};

} // namespace parlotest
