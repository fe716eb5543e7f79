#include "parlo_test_support.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

using namespace parlotest;
using json = nlohmann::json;

namespace {
ParloLibrary& lib() {
    return ParloLibrary::get();
}

// One JSON line to the control socket, one line back.
json ask(const std::string& path, const json& command) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return {{"ok", false}, {"error", "connect"}};
    }
    std::string line = command.dump() + "\n";
    [[maybe_unused]] auto sent = write(fd, line.data(), line.size());
    std::string reply;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        reply += c;
    close(fd);
    return json::parse(reply, nullptr, false);
}
} // namespace

TEST_F(ParloTest, WithoutAScenarioTheDemoEngineRegistersAndAnswers) {
    EngineClient engine("");
    ASSERT_TRUE(engine.started);
    engine.registerAccount();
    lib().parlosim_set_manual_clock(1);
    lib().command({{"cmd", "waitTimeout"}, {"ms", 10}});
    ASSERT_TRUE(engine.pumpUntil([&] { return engine.seen("registrationStateChanged"); }));
    EXPECT_EQ(engine.eventsOf("registrationStateChanged")[0].args[1], "REGISTERED");
    EXPECT_FALSE(
        engine.stringList(lib().parlokit_bindings_VideoController_getDeviceList(engine.queue)).empty());
    EXPECT_GE(engine
                  .stringList(
                      lib().parlokit_bindings_ConfigurationController_getAudioOutputDeviceList(engine.queue))
                  .size(),
              1u);
    std::string id = engine.place("sip:100@demo.example");
    ASSERT_TRUE(engine.pumpUntil([&] {
        auto s = engine.statesOf(id);
        return !s.empty() && s.back() == "CURRENT";
    }));
}

TEST_F(ParloTest, AnUnreadableScenarioKeepsTheEngineFromStarting) {
    testing::internal::CaptureStderr();
    EngineClient engine("engine: [unclosed\n  password: hunter2\n");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(engine.started);
    EXPECT_EQ(err.find("hunter2"), std::string::npos);
}

TEST_F(ParloTest, ScheduledIncomingCallsAndMessagesArrive) {
    EngineClient engine(R"(
engine: {manualClock: true, waitTimeoutMs: 10}
incomingCalls:
  - {from: "sip:300@demo.example", afterMs: 500, video: true}
messages:
  - {from: "sip:301@demo.example", afterMs: 700, text: "hello"}
presenceChanges:
  - {buddy: "erin@demo.example", afterMs: 600, status: 0, note: "Offline"}
  - {buddy: "frank@demo.example", afterMs: 600, status: 0, note: "Offline"}
)");
    engine.registerAccount();
    auto* account = lib().text("talvano");
    auto* buddy = lib().text("erin@demo.example");
    lib().parlokit_bindings_PresenceController_subscribeBuddy__String_String_Boolean(engine.queue, account,
                                                                                     buddy, 1);
    lib().parlokit_std_string_release_handle(account);
    lib().parlokit_std_string_release_handle(buddy);
    ASSERT_TRUE(engine.pumpUntil([&] { return engine.seen("incomingAccountMessage"); }));
    auto notes = engine.eventsOf("newBuddyNotification");
    ASSERT_EQ(notes.size(), 2u); // the subscription's answer, then the change; frank is not subscribed
    EXPECT_EQ(notes[1].args, json({"talvano", "erin@demo.example", 0, "Offline"}));
    auto calls = engine.eventsOf("incomingCallWithMedia");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[2], "sip:300@demo.example");
    EXPECT_EQ(calls[0].args[3].size(), 2u);
    EXPECT_EQ(engine.eventsOf("incomingAccountMessage")[0].args[3]["text/plain"], "hello");
}

TEST_F(ParloTest, TheControlSocketSpeaksTheSameCommands) {
    std::string socketPath = "/tmp/parlo-ctl-" + std::to_string(getpid()) + ".sock";
    EngineClient engine("engine: {manualClock: true, waitTimeoutMs: 10, controlSocket: \"" + socketPath +
                        "\"}\n");
    ASSERT_TRUE(engine.started);
    engine.registerAccount("another-Secret");
    json reply = ask(socketPath, {{"cmd", "incomingCall"}, {"from", "sip:400@demo.example"}});
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    ASSERT_TRUE(engine.pumpUntil([&] { return engine.seen("incomingCallWithMedia"); }));
    EXPECT_EQ(engine.eventsOf("incomingCallWithMedia")[0].args[1], reply["callId"]);

    json journal = ask(socketPath, {{"cmd", "journal"}});
    ASSERT_EQ(journal["ok"], true);
    EXPECT_EQ(journal.dump().find("another-Secret"), std::string::npos);
    EXPECT_EQ(ask(socketPath,
                  {{"cmd", "emit"}, {"listener", "call"}, {"slot", "audioMuted"}, {"args", {"1"}}})["ok"],
              false);
    EXPECT_EQ(ask(socketPath, {{"cmd", "reset"}})["ok"], false);
    json counts = ask(socketPath, {{"cmd", "handles"}});
    EXPECT_TRUE(counts["live"].contains("MapOf_String_to_String"));
}

TEST_F(ParloTest, TheExampleScenarioIsReadAsWritten) {
    std::ifstream file(PARLO_EXAMPLE_SCENARIO);
    std::stringstream content;
    content << file.rdbuf();
    ASSERT_FALSE(content.str().empty());
    // its control socket path is not ours to bind here
    std::string yaml = content.str();
    yaml.replace(yaml.find("controlSocket:"), std::string("controlSocket:").size(), "unusedSocket:");
    EngineClient engine(yaml);
    ASSERT_TRUE(engine.started);
    EXPECT_EQ(lib().takeText(lib().parlokit_bindings_ConfigurationController_getHomePath(engine.queue)),
              "/home/alice");
    EXPECT_EQ(
        engine
            .stringList(lib().parlokit_bindings_ConfigurationController_getAudioInputDeviceList(engine.queue))
            .size(),
        2u);
}
