/*
 * Tests how the engine reads its scenario and how it takes commands, by direct call and through
 * its Unix control socket. Each test starts its own client with its own YAML, because the fixture
 * only resets the simulator. ask and askText go through the socket, commandText through the
 * library, and all three give back the reply as JSON. Scheduled events are reached by moving a
 * manual clock, through pumping or the advance command.
 */
#include "parlo_test_support.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

using namespace parlotest;
using json = nlohmann::json;

namespace {

// One JSON line to the control socket, one line back.
json ask(const std::string& path, const json& command) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure is zeroed and one byte is left over, so the path stays terminated; a longer
    // path is cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        // A failed connect comes back in the form of a command reply, with the error text
        // "connect" to tell it apart.
        return {{"ok", false}, {"error", "connect"}};
    }
    // dump() escapes line breaks inside strings, so the only newline sent is the one that ends the
    // command.
    std::string line = command.dump() + "\n";
    [[maybe_unused]] auto sent = write(fd, line.data(), line.size());
    std::string reply;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        reply += c;
    close(fd);
    // With exceptions turned off, a broken or empty reply gives a discarded value and does not
    // throw here.
    return json::parse(reply, nullptr, false);
}

// Sends the text exactly as given. Some cases, such as 1e400, could not go through ask, because
// the test's own JSON parser would reject them first.
json askText(const std::string& path, const std::string& text) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return {{"ok", false}, {"error", "connect"}};
    }
    std::string line = text + "\n";
    std::size_t sent = 0;
    // One write may take only part of a long line, and the deepest case is about 400,000 bytes. If
    // writing fails, the loop ends and a reply is still read.
    while (sent < line.size()) {
        auto n = write(fd, line.data() + sent, line.size() - sent);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    std::string reply;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
        reply += c;
    close(fd);
    return json::parse(reply, nullptr, false);
}

json commandText(const std::string& text) {
    char* reply = lib().parlosim_command(text.c_str());
    // A null reply is parsed as an empty text, which gives a discarded value. The parsed result
    // holds its own copy, so the reply can be freed right after.
    json out = json::parse(reply ? reply : "", nullptr, false);
    lib().parlosim_free(reply);
    return out;
}

// A journaled command whose padding nests `levels` deep in all (the command object counts).
std::string nested(int levels) {
    // nested(3) gives "pad":[[]]: two brackets plus the command object make three levels.
    return R"({"cmd":"serverError","error":"e","message":"m","pad":)" + std::string(static_cast<std::size_t>(levels - 1), '[') +
           std::string(static_cast<std::size_t>(levels - 1), ']') + "}";
}
} // namespace

TEST_F(ParloTest, AnEmptyScenarioGivesTheDemoEngineThatRegistersAndAnswers) {
    // without any file the SIP engine runs instead
    EngineClient engine("{}");
    ASSERT_TRUE(engine.started);
    engine.registerAccount();
    // The empty scenario sets neither the manual clock nor the 10 ms wait that the other tests
    // write in their YAML, so both are set here before pumping.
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
    // The error output may describe the problem but must not quote the scenario, which can hold a
    // password.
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
    // Only erin is subscribed; frank has the same scheduled change, to show that a change for an
    // unsubscribed buddy is not delivered.
    auto* buddy = lib().text("erin@demo.example");
    lib().parlokit_bindings_PresenceController_subscribeBuddy__String_String_Boolean(engine.queue, account,
                                                                                     buddy, 1);
    lib().parlokit_std_string_release_handle(account);
    lib().parlokit_std_string_release_handle(buddy);
    // The message is the latest scheduled item, at 700 ms. Once it is here, the call at 500 ms and
    // the changes at 600 ms have had their turn, so the exact counts below can be checked.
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
    // The process id keeps test programs running at the same time from using the same socket path.
    std::string socketPath = "/tmp/parlo-ctl-" + std::to_string(getpid()) + ".sock";
    EngineClient engine("engine: {manualClock: true, waitTimeoutMs: 10, controlSocket: \"" + socketPath +
                        "\"}\n");
    ASSERT_TRUE(engine.started);
    engine.registerAccount("another-Secret");
    json reply = ask(socketPath, {{"cmd", "incomingCall"}, {"from", "sip:400@demo.example"}});
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    ASSERT_TRUE(engine.pumpUntil([&] { return engine.seen("incomingCallWithMedia"); }));
    // The id in the socket's reply must be the one the callback reports, so that an outside
    // controller can address the call.
    EXPECT_EQ(engine.eventsOf("incomingCallWithMedia")[0].args[1], reply["callId"]);

    json journal = ask(socketPath, {{"cmd", "journal"}});
    ASSERT_EQ(journal["ok"], true);
    // The account was registered with this password, so the journal must leave it out of what it
    // records.
    EXPECT_EQ(journal.dump().find("another-Secret"), std::string::npos);
    EXPECT_EQ(ask(socketPath,
                  {{"cmd", "emit"}, {"listener", "call"}, {"slot", "audioMuted"}, {"args", {"1"}}})["ok"],
              false);
    // Over the socket, a reset is refused while this engine is running.
    EXPECT_EQ(ask(socketPath, {{"cmd", "reset"}})["ok"], false);
    json counts = ask(socketPath, {{"cmd", "handles"}});
    EXPECT_TRUE(counts["live"].contains("MapOf_String_to_String"));
}

TEST_F(ParloTest, TheExampleScenarioIsReadAsWritten) {
    std::ifstream file(sourceTreePath("platform/parlo/sip.example.yaml"));
    std::stringstream content;
    content << file.rdbuf();
    // A file that could not be opened also ends up as empty content, and EngineClient writes no
    // scenario file for an empty string, so the test stops here.
    ASSERT_FALSE(content.str().empty());
    // its control socket path is not ours to bind here
    std::string yaml = content.str();
    // Renames the key in place and leaves the rest of the text as written; the engine has to start
    // with the renamed key present.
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

TEST_F(ParloTest, CommandsFromOutsideAreCheckedBeforeTheyAreWalked) {
    struct Case {
        const char* what;
        std::string text;
        bool ok;
    };
    // The nesting limit is 100, counting the command object. The large integers would look
    // harmless if cut to 32 bits: 4294967297 becomes 1, 5000000000 becomes 705032704 and
    // 4294967296 becomes 0. 1e300 fits a double but neither a 64-bit integer nor a float, and
    // 1e400 does not even fit a double. 10.0 is accepted as a whole number, 10.5 is not.
    const Case cases[] = {
        {"nesting at the bound", nested(100), true},
        {"nesting past the bound", nested(101), false},
        {"brackets inside a text do not nest",
         R"({"cmd":"handles","pad":")" + std::string(500, '[') + R"("})", true},
        {"deep brackets", nested(200000), false},
        {"a real too large for an integer", R"({"cmd":"registration","state":"REGISTERED","code":1e300})",
         false},
        {"a real too large for a double", R"({"cmd":"advance","ms":1e400})", false},
        {"an integer past 32 bits", R"({"cmd":"subscriptionState","uri":"sip:b@x","state":5000000000})",
         false},
        {"a count past 32 bits", R"({"cmd":"fault","name":"nullText","count":4294967297})", false},
        {"a whole real", R"({"cmd":"waitTimeout","ms":10.0})", true},
        {"a fraction", R"({"cmd":"waitTimeout","ms":10.5})", false},
        {"a slot integer past 32 bits",
         R"({"cmd":"emit","listener":"call","slot":"callStateChanged","args":["talvano","1","RINGING",4294967296]})",
         false},
        {"a slot real past a float",
         R"({"cmd":"emit","listener":"configuration","slot":"audioMeter","args":["mic",1e300]})", false},
    };
    std::string socketPath = "/tmp/parlo-ctl-deep-" + std::to_string(getpid()) + ".sock";
    EngineClient engine("engine: {manualClock: true, waitTimeoutMs: 10, controlSocket: \"" + socketPath +
                        "\"}\n");
    ASSERT_TRUE(engine.started);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const json direct = commandText(c.text);
        // The default is the opposite of what is expected, so a reply without "ok" fails the check
        // in both directions.
        EXPECT_EQ(direct.value("ok", !c.ok), c.ok) << direct.dump();
        if (!c.ok) {
            // A refusal must also say why; a missing "error" becomes null here and fails.
            EXPECT_TRUE(direct.value("error", json()).is_string());
        }
        // The same text goes through the socket as well, so both ways in must apply the same
        // limits.
        const json viaSocket = askText(socketPath, c.text);
        EXPECT_EQ(viaSocket.value("ok", !c.ok), c.ok) << viaSocket.dump();
    }
    // The code of a refused registration never reached the engine.
    for (const auto& event : engine.eventsOf("registrationStateChanged"))
        ADD_FAILURE() << "registration reported: " << event.args.dump();
    // The emit helper takes the same bound on its arguments.
    EXPECT_EQ(lib().parlosim_emit("call", "transferFailed", std::string(300, '[').c_str()), 0);
}

TEST_F(ParloTest, FarScenarioTimesNeverWrapTheEngineClock) {
    EngineClient engine(R"(
engine: {manualClock: true, waitTimeoutMs: 10, answerDelayMs: 5}
farEnds:
  late: {action: answer, ringAfterMs: 100, answerAfterMs: 9223372036854775807}
  staying: {action: answer, ringAfterMs: 100, answerAfterMs: 100, hangUpAfterMs: 9223372036854775807}
)");
    ASSERT_TRUE(engine.started);
    engine.registerAccount();
    ASSERT_TRUE(engine.pumpUntil([&] { return engine.seen("registrationStateChanged"); }));
    // This answer delay is the largest 64-bit integer. Added plainly to a clock already past 0 it
    // would overflow, and a wrapped, negative time would count as due at once.
    const std::string late = engine.place("sip:late@demo.example");
    // Here the hang-up has the huge delay, so the call must be answered normally and then stay up.
    const std::string staying = engine.place("sip:staying@demo.example");
    ASSERT_TRUE(engine.pumpUntil([&] {
        auto s = engine.statesOf(staying);
        return !s.empty() && s.back() == "CURRENT";
    }));
    // Two more seconds on the manual clock give a wrapped answer or hang-up the chance to fire
    // before the last states are checked.
    engine.pumpFor(2000);
    ASSERT_FALSE(engine.statesOf(late).empty());
    EXPECT_EQ(engine.statesOf(late).back(), "RINGING");
    EXPECT_EQ(engine.statesOf(staying).back(), "CURRENT");
}

TEST_F(ParloTest, TheEngineClockStopsAtItsEnd) {
    EngineClient engine("engine: {manualClock: true, waitTimeoutMs: 10}\n");
    ASSERT_TRUE(engine.started);
    const int64_t max = std::numeric_limits<int64_t>::max();
    // Leaves the clock at most 10 ms short of its largest value. The next step of 100 would go
    // past it, so the clock must stop exactly at max and the command still succeed.
    json first = lib().command({{"cmd", "advance"}, {"ms", max - 10}});
    ASSERT_EQ(first["ok"], true) << first.dump();
    json second = lib().command({{"cmd", "advance"}, {"ms", 100}});
    ASSERT_EQ(second["ok"], true) << second.dump();
    // Read as int64_t because a double cannot hold max exactly.
    EXPECT_EQ(second["now"].get<int64_t>(), max);
}
