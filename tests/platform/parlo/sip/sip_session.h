#pragma once

// A SIP engine opened through the bindings' real dlopen path, signed in to Kamailio on 127.0.0.1, with
// SIPp far ends; everything started by the test and ended with it.
#include "../engine_client.h"
#include "far_ends.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace parlotest {

class SipSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void startEngine(const std::string& yaml = "sip:\n  port: 0\n  audioFiles: true\n");
    // Runs the engine's callbacks until done() holds; false after timeoutMs.
    bool pump(const std::function<bool()>& done, int timeoutMs = 10000);
    // The login's account keys, addAccount "talvano" and REGISTER; true once "REGISTERED".
    bool signIn(const std::string& user, const std::string& password);
    void setAccountActive(bool active);

    // SIPp with a scenario of tests/fixtures/sipp as a client of the registrar (service: the user it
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
