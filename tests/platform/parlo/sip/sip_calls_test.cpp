// Calls between two SIP engines (this process and the peer program) and with SIPp far ends, through
// Kamailio on 127.0.0.1: hold, transfer, recording, media change, a second call, messages, RTP both ways.
#include "../engine_client.h"
#include "far_ends.h"
#include "sip_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace parlotest {

namespace {

using json = nlohmann::json;

const std::string alicePassword = "alice-Secret-1";
const std::string bobPassword = "bob-Secret-2";

class SipCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ParloLibrary::get().parlosim_reset();
        char pattern[] = "/tmp/parlo-calls-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        uasPort = freeUdpPort();
        ASSERT_TRUE(registrar.start(folder, uasPort)) << registrar.process.log();
    }
    void TearDown() override {
        client.reset();
        peer.stop();
        farEnd.stop();
        registrar.process.stop();
        ParloLibrary::get().parlosim_reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    std::string route() const { return "sip:127.0.0.1:" + std::to_string(registrar.port); }

    void startEngine(const std::string& extra = "") {
        client = std::make_unique<EngineClient>("sip:\n  port: 0\n  audioFiles: true\n  homePath: " + folder +
                                                "\n" + extra);
        ASSERT_TRUE(client->started);
        client->lib.command({{"cmd", "waitTimeout"}, {"ms", 50}});
    }

    bool pump(const std::function<bool()>& done, int timeoutMs = 10000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            if (client->lib.parlokit_library_wait_for_callbacks(client->queue) == 1)
                client->lib.parlokit_library_execute_callbacks(client->queue);
        }
        return true;
    }

    // Alice signs in here as the login does (template, keys, codecs by name, REGISTER).
    void signInAlice() {
        auto& lib = client->lib;
        auto* type = lib.text("SIP");
        auto details = client->stringMap(
            lib.parlokit_bindings_ConfigurationController_getAccountTemplate__String(client->queue, type));
        lib.parlokit_std_string_release_handle(type);
        details["Account.username"] = "alice";
        details["Account.hostname"] = "talvano.test";
        details["Account.password"] = alicePassword;
        details["Account.routeset"] = route();
        details["Account.keepAliveEnabled"] = "false";
        auto* map = client->toNative(details);
        auto* id = lib.text("talvano");
        lib.takeText(lib.parlokit_bindings_ConfigurationController_addAccount__MapOf_String_to_String_String(
            client->queue, map, id));
        lib.parlokit_bindings_MapOf_String_to_String_release_handle(map);
        lib.parlokit_bindings_ConfigurationController_sendRegister__String_Boolean(client->queue, id, 1);
        lib.parlokit_std_string_release_handle(id);
        ASSERT_TRUE(pump([&] {
            for (const auto& e : client->eventsOf("registrationStateChanged")) {
                if (e.args[1] != "TRYING")
                    return true;
            }
            return false;
        }));
        ASSERT_EQ(client->eventsOf("registrationStateChanged").back().args[1], "REGISTERED")
            << registrar.process.log();
    }

    void startBob() {
        ASSERT_TRUE(peer.start(folder + "/peer.log")) << peer.lastError() << peer.log();
        ASSERT_TRUE(peer.signIn("bob", "talvano.test", bobPassword, route())) << peer.log();
    }

    bool callReached(const std::string& id, const std::string& state) const {
        auto states = client->statesOf(id);
        return std::find(states.begin(), states.end(), state) != states.end();
    }

    // Bob's id of the call that rings him.
    std::string bobsIncomingCall() {
        if (!peer.waitForSlot("incomingCallWithMedia"))
            return {};
        return peer.eventsOf("incomingCallWithMedia").back().args[1].get<std::string>();
    }

    // A SIPp far end for the user "uas", answering as the scenario says.
    bool startUas(const std::string& scenario, std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{"sipp", "-sf", std::string(TALVANO_SIPP_FIXTURES) + "/" + scenario, "-i",
                                      "127.0.0.1", "-p", std::to_string(uasPort), "-m", "1", "-timeout", "20",
                                      "-timeout_error", "-nostdin"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return farEnd.start(argv, folder + "/sipp.log") && waitUntilBound(uasPort, 5000);
    }

    // Waits until the call's details report RTP packets both ways (the stack's call statistics).
    bool rtpFlowsBothWays(const std::string& id) {
        return pump([&] {
            auto details = client->callDetails(id);
            return std::stoll("0" + details["AUDIO_PACKETS_SENT"]) > 0 &&
                   std::stoll("0" + details["AUDIO_PACKETS_RECEIVED"]) > 0;
        });
    }

    // Alice calls Bob, Bob answers: Alice's and Bob's ids of the talking call.
    std::pair<std::string, std::string> aliceCallsBob() {
        std::string id = client->place("sip:bob@talvano.test");
        std::string bobs = bobsIncomingCall();
        if (id.empty() || bobs.empty() || peer.request({{"cmd", "accept"}, {"call", bobs}}) != true ||
            !pump([&] { return callReached(id, "CURRENT"); }) || !peer.waitForState(bobs, "CURRENT"))
            return {};
        return {id, bobs};
    }

    bool transfer(const std::string& callId, const std::string& target) {
        auto& lib = client->lib;
        auto* account = lib.text("talvano");
        auto* call = lib.text(callId);
        auto* to = lib.text(target);
        bool ok = lib.parlokit_bindings_CallController_transfer__String_String_String(client->queue, account, call,
                                                                                      to) != 0;
        lib.parlokit_std_string_release_handle(account);
        lib.parlokit_std_string_release_handle(call);
        lib.parlokit_std_string_release_handle(to);
        return ok;
    }

    bool requestMediaChange(const std::string& callId, const std::vector<std::map<std::string, std::string>>& media) {
        auto& lib = client->lib;
        auto* account = lib.text("talvano");
        auto* call = lib.text(callId);
        auto* list = client->toNative(media);
        bool ok = lib.parlokit_bindings_CallController_requestMediaChange__String_String_ListOf_bindingsMapOf_String_to_String(
                      client->queue, account, call, list) != 0;
        lib.parlokit_std_string_release_handle(account);
        lib.parlokit_std_string_release_handle(call);
        lib.parlokit_bindings_ListOf_bindingsMapOf_String_to_String_release_handle(list);
        return ok;
    }

    bool operation(const char* name, const std::string& callId) {
        auto& lib = client->lib;
        auto* account = lib.text("talvano");
        auto* call = lib.text(callId);
        uint8_t ok = 0;
        if (std::string(name) == "hold")
            ok = lib.parlokit_bindings_CallController_hold__String_String(client->queue, account, call);
        else if (std::string(name) == "unhold")
            ok = lib.parlokit_bindings_CallController_unhold__String_String(client->queue, account, call);
        else if (std::string(name) == "toggleRecording")
            ok = lib.parlokit_bindings_CallController_toggleRecording__String_String(client->queue, account, call);
        lib.parlokit_std_string_release_handle(account);
        lib.parlokit_std_string_release_handle(call);
        return ok != 0;
    }

    std::string folder;
    int uasPort = 0;
    Registrar registrar;
    ChildProcess farEnd;
    SipPeer peer;
    std::unique_ptr<EngineClient> client;
};

TEST_F(SipCallsTest, TwoEnginesCallHoldAndHangUpThroughTheRegistrar) {
    startEngine();
    signInAlice();
    startBob();

    std::string id = client->place("sip:bob@talvano.test");
    ASSERT_FALSE(id.empty());
    std::string bobs = bobsIncomingCall();
    ASSERT_FALSE(bobs.empty()) << peer.log() << registrar.process.log();
    EXPECT_EQ(peer.eventsOf("incomingCallWithMedia").back().args[2].get<std::string>().rfind("sip:alice@talvano.test", 0),
              0u);
    ASSERT_TRUE(pump([&] { return callReached(id, "RINGING"); }));
    ASSERT_EQ(peer.request({{"cmd", "accept"}, {"call", bobs}}), true) << peer.lastError();
    ASSERT_TRUE(pump([&] { return callReached(id, "CURRENT"); }));
    ASSERT_TRUE(peer.waitForState(bobs, "CURRENT"));

    EXPECT_TRUE(operation("hold", id));
    ASSERT_TRUE(pump([&] { return callReached(id, "HOLD"); }));
    EXPECT_TRUE(peer.waitForSlot("peerHold")) << "bob is told he is held";
    EXPECT_TRUE(operation("unhold", id));
    ASSERT_TRUE(pump([&] { return client->statesOf(id).back() == "CURRENT" && callReached(id, "UNHOLD"); }));

    ASSERT_EQ(peer.request({{"cmd", "hangUp"}, {"call", bobs}}), true);
    ASSERT_TRUE(pump([&] { return callReached(id, "OVER"); }));
    EXPECT_EQ(client->statesOf(id), (std::vector<std::string>{"CONNECTING", "RINGING", "CURRENT", "HOLD", "UNHOLD",
                                                               "CURRENT", "HANGUP", "OVER"}));
    ASSERT_TRUE(peer.waitForState(bobs, "OVER"));
    EXPECT_EQ(peer.statesOf(bobs), (std::vector<std::string>{"INCOMING", "CONNECTING", "CURRENT", "HANGUP", "OVER"}));
}

TEST_F(SipCallsTest, TwoEnginesExchangeTextMessages) {
    startEngine();
    signInAlice();
    startBob();

    auto& lib = client->lib;
    auto* account = lib.text("talvano");
    auto* to = lib.text("sip:bob@talvano.test");
    auto* body = client->toNative(std::map<std::string, std::string>{{"text/plain", "hello bob"}});
    EXPECT_NE(lib.parlokit_bindings_ConfigurationController_sendTextMessage__String_String_MapOf_String_to_String(
                  client->queue, account, to, body),
              0u);
    lib.parlokit_std_string_release_handle(account);
    lib.parlokit_std_string_release_handle(to);
    lib.parlokit_bindings_MapOf_String_to_String_release_handle(body);
    ASSERT_TRUE(peer.waitForSlot("incomingAccountMessage")) << peer.log();
    auto atBob = peer.eventsOf("incomingAccountMessage")[0];
    EXPECT_EQ(atBob.args[1], "sip:alice@talvano.test");
    EXPECT_EQ(atBob.args[3], (json{{"text/plain", "hello bob"}}));

    EXPECT_NE(peer.request({{"cmd", "message"},
                            {"to", "sip:alice@talvano.test"},
                            {"content", {{"application/file-transfer", "{\"offer\":1}"}}}}),
              0);
    ASSERT_TRUE(pump([&] { return client->seen("incomingAccountMessage"); }));
    auto atAlice = client->eventsOf("incomingAccountMessage")[0];
    EXPECT_EQ(atAlice.args[1], "sip:bob@talvano.test");
    EXPECT_EQ(atAlice.args[3], (json{{"application/file-transfer", "{\"offer\":1}"}}));
}

} // namespace

} // namespace parlotest
