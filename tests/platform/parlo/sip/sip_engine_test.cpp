// The SIP engine through the real dlopen path of the bindings, against Kamailio as registrar and relay
// and SIPp as far end, all on 127.0.0.1 and started by the tests.
#include "sip_session.h"
#include "platform/parlo/parlo_log_sink.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace parlotest {

namespace {

std::string mappedObjects() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream s;
    s << maps.rdbuf();
    return s.str();
}

// A UDP port of 127.0.0.1 that takes datagrams and never answers.
struct SilentUdpPort {
    SilentUdpPort() { fd = openLoopbackUdp(0, &port); }
    ~SilentUdpPort() {
        if (fd >= 0)
            close(fd);
    }
    int fd = -1;
    int port = 0;
};

// How often the threads of this process other than the calling one went to sleep so far.
long sleepsOfOtherThreads() {
    long total = 0;
    std::string self = std::to_string(gettid());
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        if (task.path().filename() == self)
            continue;
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

// Standard error into a file while it lives: the engine's log goes there.
class StderrCapture {
public:
    explicit StderrCapture(std::string file) : _file(std::move(file)) {
        std::fflush(stderr);
        _saved = dup(2);
        FILE* f = std::fopen(_file.c_str(), "w");
        dup2(fileno(f), 2);
        std::fclose(f);
    }
    ~StderrCapture() { restore(); }
    std::string text() {
        restore();
        return fileText(_file);
    }

private:
    void restore() {
        if (_saved < 0)
            return;
        std::fflush(stderr);
        dup2(_saved, 2);
        close(_saved);
        _saved = -1;
    }
    std::string _file;
    int _saved = -1;
};

class SipEngineTest : public SipSession {
protected:
    // The login's steps: the template, its keys, the codecs by name, then REGISTER.
    std::vector<std::string> signIn(const std::string& user, const std::string& host, const std::string& password,
                                    const std::string& routeset) {
        auto details = loginDetails(user, host, password);
        details["Account.upnpEnabled"] = "false";
        details["Account.keepAliveInterval"] = "15";
        if (!routeset.empty())
            details["Account.routeset"] = routeset;
        addAccount(details);

        auto found = client->setActiveCodecs("talvano", {"Opus", "G.711a", "G.711u"});
        sendRegister();
        return found;
    }

    bool registrationReached(const std::string& state) const {
        auto states = registrationStates();
        return std::find(states.begin(), states.end(), state) != states.end();
    }
    bool lastRegistrationIsError() const {
        auto states = registrationStates();
        return !states.empty() && states.back().rfind("ERROR_", 0) == 0;
    }

    void signInAlice() {
        auto codecs = signIn("alice", "talvano.test", alicePassword, route());
        EXPECT_EQ(codecs.size(), 3u) << "Opus, G.711a and G.711u among the stack's payload types";
        // a loaded machine may take the registrar's first answer late; its retransmissions are spaced out
        ASSERT_TRUE(pump([&] { return registrationReached("REGISTERED") || lastRegistrationIsError(); }, 30000))
            << registrar.process.log();
        ASSERT_EQ(registrationStates().back(), "REGISTERED") << registrar.process.log();
    }
};

TEST_F(SipEngineTest, RegistersWithDigestAuthenticationAndUnregistersWhenInactive) {
    startEngine();
    signInAlice();
    auto* id = client->lib.text("talvano");
    auto details =
        client->stringMap(client->lib.parlokit_bindings_ConfigurationController_getAccountDetails__String(client->queue, id));
    EXPECT_EQ(details["Account.username"], "alice");
    EXPECT_EQ(details["Account.registrationStatus"], "REGISTERED");
    EXPECT_NE(details["Account.password"], alicePassword);

    client->lib.parlokit_std_string_release_handle(id);
    setAccountActive(false);
    ASSERT_TRUE(pump([&] { return registrationStates().back() == "UNREGISTERED"; }));
}

// Registered and idle, nothing in the process wakes: the stack's thread sleeps until its sockets, its
// timers or a task need it, and the event wait has no period of its own.
TEST_F(SipEngineTest, RegisteredAndIdleNothingWakesTheProcess) {
    startEngine();
    signInAlice();
    // the stack is busy for a few seconds after the registration; then a quiet stretch of 3 s must come
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<long> perSecond;
    bool quiet = false;
    while (!quiet && std::chrono::steady_clock::now() < until) {
        long before = sleepsOfOtherThreads();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        perSecond.push_back(sleepsOfOtherThreads() - before);
        quiet = perSecond.size() >= 3 && perSecond[perSecond.size() - 1] + perSecond[perSecond.size() - 2] +
                                                 perSecond[perSecond.size() - 3] <= 1;
    }
    std::string seen;
    for (long n : perSecond)
        seen += std::to_string(n) + " ";
    EXPECT_TRUE(quiet) << "wake-ups per second: " << seen;
    EXPECT_EQ(registrationStates().back(), "REGISTERED");
}

TEST_F(SipEngineTest, RegistrationFailuresReportTheTextsTheApplicationKnows) {
    int closedPort = freeUdpPort();
    SilentUdpPort silent;
    struct Case {
        const char* name;
        std::string yaml, user, host, password, routeset, expected;
    } cases[] = {
        {"wrong password", sipYaml(), "alice", "talvano.test", "not-the-password", route(), "ERROR_AUTH"},
        {"server refuses", sipYaml(), "closed", "talvano.test", alicePassword, route(), "ERROR_SERVICE_UNAVAILABLE"},
        // over TCP a closed port refuses at once; over UDP only the transaction's time-out would tell
        {"nobody listening", sipYaml("  transport: tcp\n"), "alice", "talvano.test", alicePassword,
         "sip:127.0.0.1:" + std::to_string(closedPort), "ERROR_NETWORK"},
        {"unknown host", sipYaml(), "alice", "nowhere.invalid", alicePassword, "", "ERROR_HOST"},
        // over UDP a registrar that never answers is told by the transaction's time-out
        {"registrar does not answer", sipYaml(), "alice", "talvano.test", alicePassword,
         "sip:127.0.0.1:" + std::to_string(silent.port), "ERROR_NETWORK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startEngine(c.yaml);
        signIn(c.user, c.host, c.password, c.routeset);
        EXPECT_TRUE(pump([&] { return lastRegistrationIsError() || registrationReached("REGISTERED"); }, 60000));
        ASSERT_FALSE(registrationStates().empty());
        EXPECT_EQ(registrationStates().back(), c.expected);
        client.reset();
        ParloLibrary::get().parlosim_reset();
    }
}

// The lines the application's log receives through the engine's log sink.
struct SinkLines {
    std::mutex mutex;
    std::vector<std::pair<int32_t, std::string>> lines;
    static void take(void* self, int32_t level, const char* line) {
        auto* s = static_cast<SinkLines*>(self);
        std::lock_guard lock(s->mutex);
        s->lines.emplace_back(level, line);
    }
    std::string text(int32_t level = -1) {
        std::lock_guard lock(mutex);
        std::string out;
        for (const auto& [l, line] : lines) {
            if (level < 0 || l == level)
                out += line + "\n";
        }
        return out;
    }
};

TEST_F(SipEngineTest, ThePasswordReachesNeitherTheLogsNorTheDisk) {
    auto setSink = reinterpret_cast<parlo_set_log_sink_fn>(dlsym(ParloLibrary::get().handle, "parlo_set_log_sink"));
    ASSERT_NE(setSink, nullptr);
    SinkLines sink;
    setSink(&SinkLines::take, &sink);
    StderrCapture captured(folder + "/stderr.log");
    startEngine(sipYaml("  logLevel: debug\n"));
    signInAlice();
    std::string profile = client->folder;
    // the engine ends (the stack writes what it keeps) but its profile stays until the walk below
    client->exit();
    setSink(nullptr, nullptr);
    std::string stderrText = captured.text();
    std::string sinkText = sink.text();
    for (const auto* log : {&stderrText, &sinkText}) {
        EXPECT_NE(log->find("REGISTER sip:talvano.test"), std::string::npos) << "the stack's SIP log reached ours";
        EXPECT_NE(log->find("Authorization: ********"), std::string::npos);
        EXPECT_EQ(log->find(alicePassword), std::string::npos);
        EXPECT_EQ(log->find("response=\""), std::string::npos) << "a digest answer went unmasked";
    }
    // the stack's levels arrive mapped: its SIP messages are info lines, its warnings warnings
    EXPECT_NE(sink.text(1).find("REGISTER sip:talvano.test"), std::string::npos);
    EXPECT_EQ(sink.text(2).find("REGISTER sip:talvano.test"), std::string::npos);
    EXPECT_NE(sink.text(2).find("liblinphone: "), std::string::npos) << sink.text(2);
    std::error_code ec;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(profile, ec)) {
        if (entry.is_regular_file()) {
            ++files;
            EXPECT_EQ(fileText(entry.path()).find(alicePassword), std::string::npos) << entry.path();
        }
    }
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_GT(files, 0) << "no profile to look through";
}

// Whatever the stack keeps on disk stays inside its own folder of the profile (mode 0700).
TEST_F(SipEngineTest, TheStacksFilesStayInItsFolder) {
    startEngine(sipYaml(""));
    signInAlice();
    std::string profile = client->folder;
    client->exit();
    struct stat folder {};
    ASSERT_EQ(stat((profile + "/sip-stack").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(profile, ec)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "sip-stack" || name.rfind("sip-stack", 0) != 0) << "beside its folder: " << name;
    }
    EXPECT_FALSE(ec) << ec.message();
}

// The login asks for local port 51111; when something holds it the engine takes a free one and says so.
TEST_F(SipEngineTest, ATakenLocalPortGivesWayToAFreeOne) {
    int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(51111);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // bound here, or held by someone else already: taken either way
    (void)bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    auto setSink = reinterpret_cast<parlo_set_log_sink_fn>(dlsym(ParloLibrary::get().handle, "parlo_set_log_sink"));
    ASSERT_NE(setSink, nullptr);
    SinkLines sink;
    setSink(&SinkLines::take, &sink);
    startEngine("sip:\n  audioFiles: true\n");
    signInAlice();
    client.reset();
    setSink(nullptr, nullptr);
    close(holder);
    EXPECT_NE(sink.text(1).find("local SIP port 51111 is taken; a free one is used instead"), std::string::npos)
        << sink.text(1);
}

TEST_F(SipEngineTest, ACallToAFarEndThatAnswersAndHangsUp) {
    ASSERT_TRUE(startSipp("uas_answer_bye.xml", ""));
    startEngine();
    signInAlice();
    std::string id = client->place("sip:uas@talvano.test");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(pump([&] { return callReached(id, "CURRENT"); })) << registrar.process.log();
    auto details = client->callDetails(id);
    EXPECT_EQ(details["CALL_ID"], id);
    EXPECT_EQ(details["CALL_STATE"], "CURRENT");
    EXPECT_EQ(details["CALL_TYPE"], "1");
    EXPECT_EQ(details["PEER_NUMBER"], "uas");
    EXPECT_EQ(details["ACCOUNTID"], "talvano");
    EXPECT_EQ(details["AUDIO_CODEC"], "PCMU");
    ASSERT_TRUE(pump([&] { return callReached(id, "OVER"); }));
    EXPECT_EQ(client->statesOf(id),
              (std::vector<std::string>{"CONNECTING", "RINGING", "CURRENT", "HANGUP", "OVER"}));
    EXPECT_EQ(farEnd.waitExit(5000), 0) << farEnd.log();
}

// The registrar challenged the REGISTER in the sign-in domain's realm: the call's INVITE carries the
// answer for that realm from the start instead of waiting for a challenge of its own.
TEST_F(SipEngineTest, ACallAfterSignInIsNotChallengedAgain) {
    ASSERT_TRUE(startSipp("uas_answer_bye.xml", ""));
    auto setSink = reinterpret_cast<parlo_set_log_sink_fn>(dlsym(ParloLibrary::get().handle, "parlo_set_log_sink"));
    ASSERT_NE(setSink, nullptr);
    SinkLines sink;
    setSink(&SinkLines::take, &sink);
    startEngine(sipYaml("  logLevel: message\n"));
    signInAlice();
    std::string id = client->place("sip:uas@talvano.test");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(pump([&] { return callReached(id, "OVER"); })) << registrar.process.log();
    client.reset();
    setSink(nullptr, nullptr);
    EXPECT_EQ(farEnd.waitExit(5000), 0) << farEnd.log();
    const std::string log = sink.text(1);
    EXPECT_NE(log.find("SIP/2.0 401 Unauthorized"), std::string::npos) << "the REGISTER was challenged";
    EXPECT_NE(log.find("INVITE sip:uas@talvano.test"), std::string::npos);
    EXPECT_NE(log.find("Proxy-Authorization: ********"), std::string::npos);
    EXPECT_EQ(log.find("SIP/2.0 407"), std::string::npos) << "the INVITE was challenged";
    EXPECT_EQ(log.find(alicePassword), std::string::npos);
}

TEST_F(SipEngineTest, HoldAndResumeAreReInvitesAndDtmfGoesOut) {
    ASSERT_TRUE(startSipp("uas_hold_bye.xml", ""));
    startEngine();
    signInAlice();
    std::string id = client->place("sip:uas@talvano.test");
    ASSERT_TRUE(pump([&] { return callReached(id, "CURRENT"); }));
    auto& lib = client->lib;
    auto* account = lib.text("talvano");
    auto* call = lib.text(id);
    auto* keys = lib.text("15#");
    lib.parlokit_bindings_CallController_playDTMF__String(client->queue, keys);
    EXPECT_TRUE(lib.parlokit_bindings_CallController_hold__String_String(client->queue, account, call));
    ASSERT_TRUE(pump([&] { return callReached(id, "HOLD"); })) << sippLog();
    EXPECT_TRUE(lib.parlokit_bindings_CallController_unhold__String_String(client->queue, account, call));
    ASSERT_TRUE(pump([&] { return callReached(id, "UNHOLD"); })) << sippLog();
    lib.parlokit_std_string_release_handle(account);
    lib.parlokit_std_string_release_handle(call);
    lib.parlokit_std_string_release_handle(keys);
    ASSERT_TRUE(pump([&] { return callReached(id, "OVER"); }));
    EXPECT_EQ(client->statesOf(id), (std::vector<std::string>{"CONNECTING", "RINGING", "CURRENT", "HOLD", "UNHOLD",
                                                               "CURRENT", "HANGUP", "OVER"}));
    EXPECT_EQ(farEnd.waitExit(5000), 0) << farEnd.log();
}

TEST_F(SipEngineTest, AnIncomingCallIsAnsweredAndEndedByTheCaller) {
    startEngine();
    signInAlice();
    ASSERT_TRUE(startSipp("uac_call.xml", "alice"));
    ASSERT_TRUE(pump([&] { return client->seen("incomingCallWithMedia"); })) << registrar.process.log();
    auto incoming = client->eventsOf("incomingCallWithMedia")[0];
    std::string id = incoming.args[1];
    EXPECT_EQ(incoming.args[2], "sip:caller@example.test");
    ASSERT_TRUE(pump([&] { return callReached(id, "INCOMING"); }));
    EXPECT_EQ(client->callDetails(id)["CALL_TYPE"], "0");
    EXPECT_TRUE(client->accept(id));
    ASSERT_TRUE(pump([&] { return callReached(id, "OVER"); }));
    EXPECT_EQ(client->statesOf(id),
              (std::vector<std::string>{"INCOMING", "CONNECTING", "CURRENT", "HANGUP", "OVER"}));
    EXPECT_EQ(farEnd.waitExit(5000), 0) << farEnd.log();
}

TEST_F(SipEngineTest, TextMessagesGoBothWaysAsSipMessages) {
    ASSERT_TRUE(startSipp("messages.xml", "", {"-s", "alice"}));
    startEngine();
    signInAlice();
    EXPECT_NE(sendTextMessage("uas@talvano.test", {{"text/plain", "hello from alice"}}), 0u);
    ASSERT_TRUE(pump([&] { return client->seen("incomingAccountMessage"); })) << farEnd.log();
    auto message = client->eventsOf("incomingAccountMessage")[0];
    EXPECT_EQ(message.args[1], "sip:uas@example.test");
    ASSERT_EQ(message.args[3].size(), 1u);
    EXPECT_EQ(message.args[3].value("text/plain", std::string()).rfind("hello from the far end", 0), 0u)
        << message.args[3].dump();
    EXPECT_EQ(farEnd.waitExit(5000), 0) << farEnd.log();
}

// Broken requests and session descriptions from the network (SIPp sends them straight to the engine's
// port) are refused or dropped; the engine goes on and takes the next proper call.
TEST_F(SipEngineTest, MalformedMessagesFromTheNetworkLeaveTheEngineWorking) {
    int sipPort = freeUdpPort();
    startEngine("sip:\n  port: " + std::to_string(sipPort) + "\n  audioFiles: true\n");
    signInAlice();
    ChildProcess fuzzer;
    ASSERT_TRUE(fuzzer.start({"sipp", "-sf", sippFixture("malformed.xml"),
                              "127.0.0.1:" + std::to_string(sipPort), "-i", "127.0.0.1", "-p",
                              std::to_string(freeUdpPort()), "-m", "1", "-timeout", "20", "-nostdin"},
                             folder + "/fuzzer.log"));
    // SIPp ends once it has sent them all; meanwhile the engine's events are taken as they come
    int status = -1;
    ASSERT_TRUE(pump([&] { return (status = fuzzer.waitExit(10)) != -1 || !fuzzer.running(); }, 30000))
        << fuzzer.log();
    EXPECT_EQ(status, 0) << fuzzer.log();
    for (const auto& e : client->eventsOf("incomingCallWithMedia"))
        client->hangUp(e.args[1]);

    ASSERT_TRUE(startSipp("uac_call.xml", "alice"));
    std::string id;
    ASSERT_TRUE(pump([&] {
        for (const auto& e : client->eventsOf("incomingCallWithMedia")) {
            if (e.args[2] == "sip:caller@example.test")
                id = e.args[1];
        }
        return !id.empty();
    })) << registrar.process.log();
    ASSERT_TRUE(pump([&] { return callReached(id, "INCOMING"); }));
    EXPECT_TRUE(client->accept(id));
    ASSERT_TRUE(pump([&] { return callReached(id, "OVER"); }));
    EXPECT_EQ(farEnd.waitExit(5000), 0) << farEnd.log();
}

// The program ends with std::exit in the middle of a call, without the engine's exit call, while a wait
// worker like the application's blocks in the engine's wait and is joined by an exit step of its own.
// Started by EndingWithoutTheExitCallNeitherHangsNorCrashes in a process of its own.
class SipExitChild : public SipEngineTest {
protected:
    void SetUp() override {
        ParloLibrary::get().parlosim_reset();
        folder = std::getenv("TALVANO_TEST_FOLDER") ? std::getenv("TALVANO_TEST_FOLDER") : "";
        registrar.port = std::atoi(std::getenv("TALVANO_TEST_REGISTRAR") ? std::getenv("TALVANO_TEST_REGISTRAR") : "0");
        ASSERT_NE(registrar.port, 0);
    }
};

std::atomic<bool> workerStop{false};
std::thread* worker = nullptr;

TEST_F(SipExitChild, DISABLED_EndsWithoutTheExitCall) {
    auto& lib = ParloLibrary::get();
    ASSERT_EQ(lib.parlokit_vm_dl_initialize(nullptr), 1);
    int32_t workerQueue = lib.parlokit_library_callbacks_queue_init(1);
    worker = new std::thread([&lib, workerQueue] {
        while (!workerStop && lib.parlokit_library_wait_for_callbacks(workerQueue) != 0) {
        }
    });
    std::atexit([] {
        workerStop = true;
        worker->join();
    });
    startEngine();
    signInAlice();
    std::string id = client->place("sip:uas@talvano.test");
    ASSERT_TRUE(pump([&] { return callReached(id, "CURRENT"); }));
    std::fflush(stdout);
    std::exit(0);
}

TEST_F(SipEngineTest, EndingWithoutTheExitCallNeitherHangsNorCrashes) {
    ASSERT_TRUE(startSipp("uas_hold_bye.xml", ""));
    setenv("TALVANO_TEST_FOLDER", folder.c_str(), 1);
    setenv("TALVANO_TEST_REGISTRAR", std::to_string(registrar.port).c_str(), 1);
    ChildProcess child;
    ASSERT_TRUE(child.start({std::filesystem::read_symlink("/proc/self/exe").string(),
                             "--gtest_filter=SipExitChild.DISABLED_EndsWithoutTheExitCall",
                             "--gtest_also_run_disabled_tests"},
                            folder + "/child.log"));
    EXPECT_EQ(child.waitExit(60000), 0) << child.log();
    EXPECT_EQ(child.log().find("FAILED"), std::string::npos) << child.log();
}

// Alone in its process (see CMakeLists.txt): the stack is mapped by the first account operation only.
TEST(SipLazyOpening, TheStackIsOpenedAtTheFirstAccountOperation) {
    ParloLibrary::get().parlosim_reset();
    ASSERT_EQ(mappedObjects().find("liblinphone"), std::string::npos);
    {
        EngineClient client("sip: {}\n");
        ASSERT_TRUE(client.started);
        auto& lib = client.lib;
        lib.takeText(lib.parlokit_bindings_ConfigurationController_getHomePath(client.queue));
        EXPECT_EQ(mappedObjects().find("liblinphone"), std::string::npos) << "a signed-out start mapped the stack";
        auto* type = lib.text("SIP");
        auto details = client.stringMap(
            lib.parlokit_bindings_ConfigurationController_getAccountTemplate__String(client.queue, type));
        lib.parlokit_std_string_release_handle(type);
        EXPECT_EQ(details["Account.type"], "SIP");
        EXPECT_NE(mappedObjects().find("liblinphone"), std::string::npos);
    }
    ParloLibrary::get().parlosim_reset();
}

} // namespace

} // namespace parlotest
