/*
 * Prepares and clears away the surroundings of a SIP test, and turns a test's steps into calls of
 * the engine's bindings. SetUp() makes a temporary folder and starts the registrar; the engine
 * comes only with startEngine(), which fills client, and the helpers that use client need that
 * first. Effects of a call arrive as events while pump() runs the queue's callbacks, so a test
 * pairs a call with a pump() on the expected result. SIPp runs in the farEnd process and writes
 * its logs to the folder, from where they are read back as text.
 */
#include "sip_session.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace parlotest {

// extra is appended as it stands: a line indented by two spaces, such as "  videoTestPattern:
// true\n", becomes one more key of sip, while an unindented one starts a new section.
std::string sipYaml(const std::string& extra) {
    return "sip:\n  port: 0\n  audioFiles: true\n" + extra;
}

// A file that cannot be opened gives an empty string, not a failure, so the log helpers may ask
// for files that SIPp has not written.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void SipSession::SetUp() {
    ParloLibrary::get().parlosim_reset();
    // mkdtemp() writes the chosen name over the six X's, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/parlo-sip-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    // Chosen before the registrar starts because the registrar is told of it then; startSipp()
    // without a service later listens on this same port.
    uasPort = freeUdpPort();
    ASSERT_TRUE(registrar.start(folder, uasPort)) << registrar.process.log();
}

void SipSession::TearDown() {
    // The engine goes while its registrar still runs, and the folder goes last because the
    // processes keep their logs in it. GoogleTest calls this after a failed SetUp() too, so client
    // may be null here.
    client.reset();
    farEnd.stop();
    registrar.process.stop();
    ParloLibrary::get().parlosim_reset();
    std::error_code ec;
    // The error_code form does not throw, so a folder that cannot be removed does not fail the
    // test.
    std::filesystem::remove_all(folder, ec);
}

void SipSession::startEngine(const std::string& yaml) {
    // make_unique builds the new client before the assignment drops the old one. A test that
    // starts the engine again resets client first, or two engines exist for a while.
    client = std::make_unique<EngineClient>(yaml);
    ASSERT_TRUE(client->started);
    // the SIP engine's wait has no time-out of its own; the tests' pump needs one
    client->lib.command({{"cmd", "waitTimeout"}, {"ms", 50}});
}

// done() is asked before the clock, so a condition that already holds succeeds whatever the
// time-out. One wait lasts up to the 50 ms set in startEngine(), so the deadline is noticed about
// that much late. Callbacks run on the calling thread, between two checks of done().
bool SipSession::pump(const std::function<bool()>& done, int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        if (client->lib.parlokit_library_wait_for_callbacks(client->queue) == 1)
            client->lib.parlokit_library_execute_callbacks(client->queue);
    }
    return true;
}

std::string SipSession::route() const {
    return "sip:127.0.0.1:" + std::to_string(registrar.port);
}

std::map<std::string, std::string> SipSession::loginDetails(const std::string& user, const std::string& host,
                                                            const std::string& password) {
    auto& lib = client->lib;
    auto* type = lib.text("SIP");
    auto details =
        client->stringMap(lib.parlokit_bindings_ConfigurationController_getAccountTemplate__String(client->queue, type));
    lib.parlokit_std_string_release_handle(type);
    // These keys replace the template's values; its other keys stay. The route set is left to the
    // caller, as signIn() does.
    details["Account.type"] = "SIP";
    details["Account.username"] = user;
    details["Account.hostname"] = host;
    details["Account.password"] = password;
    details["Account.localPort"] = "51111";
    details["Account.keepAliveEnabled"] = "false";
    return details;
}

void SipSession::addAccount(const std::map<std::string, std::string>& details) {
    auto& lib = client->lib;
    auto* map = client->toNative(details);
    auto* id = lib.text("talvano");
    // The account goes by the id passed in, on which the other helpers rely, so the returned text
    // is not kept.
    lib.takeText(lib.parlokit_bindings_ConfigurationController_addAccount__MapOf_String_to_String_String(
        client->queue, map, id));
    lib.parlokit_bindings_MapOf_String_to_String_release_handle(map);
    lib.parlokit_std_string_release_handle(id);
}

void SipSession::sendRegister() {
    auto* id = client->lib.text("talvano");
    client->lib.parlokit_bindings_ConfigurationController_sendRegister__String_Boolean(client->queue, id, 1);
    client->lib.parlokit_std_string_release_handle(id);
}

bool SipSession::signIn(const std::string& user, const std::string& password) {
    auto details = loginDetails(user, "talvano.test", password);
    details["Account.routeset"] = route();
    addAccount(details);
    sendRegister();
    std::string last;
    // The result of pump() is not needed, since last holds the newest state even after a time-out.
    // An "ERROR_" state ends the wait early, other states let it go on. Earlier events count too:
    // with a "REGISTERED" left from a previous sign-in of the same client this would return at
    // once.
    pump([&] {
        auto states = registrationStates();
        last = states.empty() ? "" : states.back();
        return last == "REGISTERED" || last.rfind("ERROR_", 0) == 0;
    }, 20000); // a loaded registrar may leave a first REGISTER unanswered: UDP resends after 0.5, 1, 2 and 4 s
    return last == "REGISTERED";
}

void SipSession::signInAlice() {
    // The assertion leaves only this function; a caller that must not go on checks
    // HasFatalFailure().
    ASSERT_TRUE(signIn("alice", alicePassword)) << nlohmann::json(registrationStates()).dump() << registrar.process.log();
}

void SipSession::setAccountActive(bool active) {
    auto* id = client->lib.text("talvano");
    client->lib.parlokit_bindings_ConfigurationController_setAccountActive__String_Boolean(client->queue, id,
                                                                                        active ? 1 : 0);
    client->lib.parlokit_std_string_release_handle(id);
}

std::vector<std::string> SipSession::registrationStates() const {
    std::vector<std::string> out;
    for (const auto& e : client->eventsOf("registrationStateChanged"))
        out.push_back(e.args[1].get<std::string>());
    return out;
}

uint64_t SipSession::sendTextMessage(const std::string& to, const std::map<std::string, std::string>& body) {
    auto& lib = client->lib;
    auto* account = lib.text("talvano");
    auto* peer = lib.text(to);
    auto* native = client->toNative(body);
    uint64_t id = lib.parlokit_bindings_ConfigurationController_sendTextMessage__String_String_MapOf_String_to_String(
        client->queue, account, peer, native);
    lib.parlokit_std_string_release_handle(account);
    lib.parlokit_std_string_release_handle(peer);
    lib.parlokit_bindings_MapOf_String_to_String_release_handle(native);
    return id;
}

// Looks through the call's whole history, not at its present state: "CURRENT" still holds after
// the call is "OVER".
bool SipSession::callReached(const std::string& id, const std::string& state) const {
    auto states = client->statesOf(id);
    return std::find(states.begin(), states.end(), state) != states.end();
}

bool SipSession::requestMediaChange(const std::string& callId,
                                    const std::vector<std::map<std::string, std::string>>& media) {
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

void SipSession::applyCameraSize(const std::string& device, const std::string& size) {
    auto& lib = client->lib;
    auto* name = lib.text(device);
    auto* settings = client->toNative(std::map<std::string, std::string>{{"size", size}});
    lib.parlokit_bindings_VideoController_applySettings__String_MapOf_String_to_String(client->queue, name, settings);
    lib.parlokit_bindings_MapOf_String_to_String_release_handle(settings);
    lib.parlokit_std_string_release_handle(name);
}

std::string SipSession::sippLog() const {
    return farEnd.log() + fileText(folder + "/sipp-errors.log") + fileText(folder + "/sipp-messages.log");
}

std::string SipSession::sippActions() const {
    return fileText(folder + "/sipp-actions.log");
}

bool SipSession::startSipp(const std::string& scenario, const std::string& service,
                           const std::vector<std::string>& extra) {
    // Only a name without a slash is looked up among the fixtures; a file in the working directory
    // has to be given as "./name.xml".
    std::string file =
        scenario.find('/') == std::string::npos ? sippFixture(scenario) : scenario;
    // "-m 1" ends SIPp after one call, and "-timeout_error" turns 30 s without an end into a
    // failure, so sippExit() sees a stuck scenario as a non-zero code.
    std::vector<std::string> argv{"sipp", "-sf", file, "-i",
                                  "127.0.0.1", "-m", "1", "-timeout", "30", "-timeout_error", "-nostdin",
                                  "-trace_err", "-error_file", folder + "/sipp-errors.log", "-trace_msg",
                                  "-message_file", folder + "/sipp-messages.log", "-trace_logs", "-log_file",
                                  folder + "/sipp-actions.log"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // A caller that needs to know the media port passes its own "-mp"; otherwise a free one
    // replaces SIPp's fixed default.
    if (std::find(extra.begin(), extra.end(), "-mp") == extra.end())
        argv.insert(argv.end(), {"-mp", std::to_string(freeSippMediaPort())});
    // As the far end it gets no remote address and waits for requests. Returning only once the
    // port is bound keeps the engine's first request from arriving before anyone listens.
    if (service.empty()) {
        argv.insert(argv.end(), {"-p", std::to_string(uasPort)});
        return farEnd.start(argv, folder + "/sipp.log") && farEnd.waitUntilBinds(uasPort, 20000);
    }
    // As a client it sends first, through the registrar and from a port of its own, so there is no
    // binding to wait for.
    argv.insert(argv.end(), {"127.0.0.1:" + std::to_string(registrar.port), "-s", service, "-p",
                             std::to_string(freeUdpPort())});
    return farEnd.start(argv, folder + "/sipp.log");
}

} // namespace parlotest
