/*
 * Calls the static controller functions against a simulated engine and checks both directions of
 * the binding. Going down, each operation leaves an entry in the engine's journal, and the tests
 * compare that entry's name, decoded arguments and queue with what was passed in. Coming up,
 * events land in the fixture's recorder, but only once the simulated clock has moved and the pump
 * has run, so tests that wait for a state go through advanceUntil. Tests about calls register the
 * account first. The last test swaps the library for one without the binding and expects lookups
 * to fail with the journal untouched.
 */
#include "binding_fixture.h"

#include "parlokit/bindings/call_controller.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/library_context.h"
#include "parlokit/bindings/media_list_entries.h"
#include "parlokit/bindings/native_errors.h"
#include "parlokit/bindings/presence_controller.h"
#include "parlokit/bindings/video_controller.h"

#include "platform/parlo/parlosim.h"

#include <functional>

using namespace parlokit;
using namespace parlotest;
using json = nlohmann::json;

namespace {

// The expected JSON in the operation table spells this id out as "talvano", so a change here must
// be made there too.
const QString account = QStringLiteral("talvano");

json mediaJson(const MediaList& list) {
    return toJson(list);
}

// One row of the operation table: a journal name, a call that should produce it, and the complete
// argument object expected in the entry.
struct OperationCase {
    std::string op;
    // The lambdas capture by reference, so a row may only run while the locals of the test that
    // built it are alive.
    std::function<void()> run;
    json args; // as the engine decoded them
};

} // namespace

// Fixture whose tests start with a running engine and no registered account; those that need one
// call registerAccount themselves.
class ControllerTest : public BindingTest {
protected:
    // The base set-up comes first, then the engine starts, so no test body has to start it.
    void SetUp() override {
        BindingTest::SetUp();
        startEngine();
    }
    // Brings the account up to its first registration event. ASSERT_TRUE can be used here because
    // the function returns void; when it fails it leaves this helper only, and the calling test
    // carries on.
    void registerAccount() {
        // Starting from the engine's own SIP template keeps the other details at their template
        // values; only the three set below differ.
        StringMap details = ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
        details[QStringLiteral("Account.username")] = QStringLiteral("alice");
        details[QStringLiteral("Account.hostname")] = QStringLiteral("demo.example");
        details[QStringLiteral("Account.password")] = QStringLiteral("s3cret-Pw");
        ConfigurationController::addAccount(details, account);
        ConfigurationController::sendRegister(account, true);
        // Registration is answered by an event, not by the return of sendRegister. Any
        // registrationStateChanged ends this wait, whatever state it carries, so a test that
        // depends on the state has to check it.
        ASSERT_TRUE(advanceUntil([&] { return !recorder.of("registrationStateChanged").empty(); }));
    }
    // Moves the engine's manual clock and lets the pump deliver, bounded.
    bool advanceUntil(const std::function<bool()>& done) {
        // The condition is tested before each step, so one that already holds costs no engine
        // time. Otherwise the clock moves at most 200 times by 50, which is 10000 clock units, and
        // a condition that never comes true ends in a failure instead of a hang.
        for (int i = 0; i < 200 && !done(); ++i) {
            parlosim_advance(50);
            pumpUntil(done, 20);
        }
        // Asked once more after the loop, so an event delivered in the very last step still
        // counts.
        return done();
    }
    // Lists the states reported for one call in the order they arrived; events of other calls are
    // skipped, and a call without events gives an empty vector. In these events args[1] is matched
    // against the call id and args[2] is taken as the state.
    std::vector<std::string> statesOf(const QString& callId) {
        std::vector<std::string> out;
        for (const auto& e : recorder.of("callStateChanged")) {
            if (e.args[1] == callId.toStdString())
                out.push_back(e.args[2]);
        }
        return out;
    }
};

// Ids such as "c1" and "f1" belong to no call or conference made here. The return values are
// ignored, because the test is about what arrives in the journal and about the calls not throwing.
TEST_F(ControllerTest, EveryOperationReachesTheEngineWithItsArguments) {
    // The same list feeds both the calls and, as JSON, the expected arguments, so the table does
    // not depend on what the standard entries contain.
    const MediaList media = MediaListEntries::standard(true);
    const json m = mediaJson(media);
    // A braced list of name and value pairs becomes a JSON object. Operations without arguments
    // need json::object() written out, since empty braces would give a JSON null, which is not
    // equal to an empty object.
    const std::vector<OperationCase> cases = {
        {"CallController.getCallDetails",
         [&] { CallController::getCallDetails(account, "c1"); },
         {{"accountId", "talvano"}, {"callId", "c1"}}},
        {"CallController.getCallList",
         [&] { CallController::getCallList(account); },
         {{"accountId", "talvano"}}},
        {"CallController.getConferenceList",
         [&] { CallController::getConferenceList(account); },
         {{"accountId", "talvano"}}},
        {"CallController.getConferenceDetails",
         [&] { CallController::getConferenceDetails(account, "f1"); },
         {{"accountId", "talvano"}, {"confId", "f1"}}},
        {"CallController.acceptWithMedia",
         [&] { CallController::acceptWithMedia(account, "c1", media); },
         {{"accountId", "talvano"}, {"callId", "c1"}, {"media", m}}},
        {"CallController.currentMediaList",
         [&] { CallController::currentMediaList(account, "c1"); },
         {{"accountId", "talvano"}, {"callId", "c1"}}},
        {"CallController.hangUp",
         [&] { CallController::hangUp(account, "c1"); },
         {{"accountId", "talvano"}, {"id", "c1"}}},
        {"CallController.hold",
         [&] { CallController::hold(account, "c1"); },
         {{"accountId", "talvano"}, {"id", "c1"}}},
        {"CallController.unhold",
         [&] { CallController::unhold(account, "c1"); },
         {{"accountId", "talvano"}, {"id", "c1"}}},
        {"CallController.holdConference",
         [&] { CallController::holdConference(account, "f1"); },
         {{"accountId", "talvano"}, {"id", "f1"}}},
        {"CallController.unholdConference",
         [&] { CallController::unholdConference(account, "f1"); },
         {{"accountId", "talvano"}, {"id", "f1"}}},
        {"CallController.toggleRecording",
         [&] { CallController::toggleRecording(account, "c1"); },
         {{"accountId", "talvano"}, {"id", "c1"}}},
        // A conference goes in the call-id position.
        {"CallController.requestMediaChange",
         [&] { CallController::requestMediaChange(account, "f1", media); },
         {{"accountId", "talvano"}, {"id", "f1"}, {"media", m}}},
        {"CallController.attachLocalVideo",
         [&] { CallController::attachLocalVideo(account, "c1", true); },
         {{"accountId", "talvano"}, {"callId", "c1"}, {"attach", true}}},
        {"CallController.switchInput",
         [&] { CallController::switchInput(account, "c1", QStringLiteral("display://main 1920x1080 +0x0")); },
         {{"accountId", "talvano"}, {"id", "c1"}, {"resource", "display://main 1920x1080 +0x0"}}},
        {"CallController.controlRTPReceiver",
         [&] { CallController::controlRTPReceiver(account, "c1", QStringLiteral("audio_0"), false); },
         {{"accountId", "talvano"}, {"callId", "c1"}, {"label", "audio_0"}, {"play", false}}},
        {"CallController.setActiveStream",
         [&] {
             // The two empty arguments are expected in the journal as "" under "a" and "b", so an
             // empty text must cross as a text and not be left out.
             CallController::setActiveStream(account, "f1", {}, {}, QStringLiteral("host_video_0"), true);
         },
         {{"accountId", "talvano"},
          {"confId", "f1"},
          {"a", ""},
          {"b", ""},
          {"streamId", "host_video_0"},
          {"active", true}}},
        {"CallController.setConferenceLayout",
         [&] { CallController::setConferenceLayout(account, "f1", 2); },
         {{"accountId", "talvano"}, {"confId", "f1"}, {"layout", 2}}},
        {"CallController.addParticipant",
         [&] { CallController::addParticipant(account, "c1", account, "f1"); },
         {{"accountId", "talvano"}, {"callId", "c1"}, {"accountId2", "talvano"}, {"confId", "f1"}}},
        {"CallController.joinParticipant",
         [&] { CallController::joinParticipant(account, "c1", account, "c2", true, false); },
         {{"accountId", "talvano"},
          {"callId", "c1"},
          {"accountId2", "talvano"},
          {"callId2", "c2"},
          {"attached", true},
          {"audioOnly", false}}},
        {"CallController.transfer",
         [&] { CallController::transfer(account, "c1", QStringLiteral("sip:200@d.example")); },
         {{"accountId", "talvano"}, {"callId", "c1"}, {"target", "sip:200@d.example"}}},
        {"ConfigurationController.getAccountTemplate",
         [&] { ConfigurationController::getAccountTemplate(QStringLiteral("SIP")); },
         {{"type", "SIP"}}},
        {"ConfigurationController.removeAccount",
         [&] { ConfigurationController::removeAccount(QStringLiteral("old")); },
         {{"accountId", "old"}}},
        {"ConfigurationController.getAccountList", [&] { ConfigurationController::getAccountList(); },
         json::object()},
        {"ConfigurationController.getAccountDetails",
         [&] { ConfigurationController::getAccountDetails(account); },
         {{"accountId", "talvano"}}},
        {"ConfigurationController.setAccountActive",
         [&] { ConfigurationController::setAccountActive(account, false); },
         {{"accountId", "talvano"}, {"active", false}}},
        {"ConfigurationController.applicationProxy", [&] { ConfigurationController::applicationProxy(); },
         json::object()},
        {"ConfigurationController.getCodecList", [&] { ConfigurationController::getCodecList(); },
         json::object()},
        {"ConfigurationController.getCodecDetails",
         [&] { ConfigurationController::getCodecDetails(account, 3); },
         {{"accountId", "talvano"}, {"codecId", 3}}},
        {"ConfigurationController.getAudioInputDeviceList",
         [&] { ConfigurationController::getAudioInputDeviceList(); }, json::object()},
        {"ConfigurationController.getAudioOutputDeviceList",
         [&] { ConfigurationController::getAudioOutputDeviceList(); }, json::object()},
        {"ConfigurationController.getAudioInputDeviceIndex",
         [&] { ConfigurationController::getAudioInputDeviceIndex(QStringLiteral("Микрофон")); },
         {{"device", "Микрофон"}}},
        {"ConfigurationController.getAudioOutputDeviceIndex",
         [&] { ConfigurationController::getAudioOutputDeviceIndex(QStringLiteral("x")); },
         {{"device", "x"}}},
        {"ConfigurationController.setAudioInputDevice",
         [&] { ConfigurationController::setAudioInputDevice(0); },
         {{"index", 0}}},
        {"ConfigurationController.setAudioOutputDevice",
         [&] { ConfigurationController::setAudioOutputDevice(1); },
         {{"index", 1}}},
        {"ConfigurationController.setAudioRingtoneDevice",
         [&] { ConfigurationController::setAudioRingtoneDevice(-1); },
         {{"index", -1}}},
        {"ConfigurationController.getCurrentAudioDevicesIndex",
         [&] { ConfigurationController::getCurrentAudioDevicesIndex(); }, json::object()},
        {"ConfigurationController.setVolume",
         [&] { ConfigurationController::setVolume(QStringLiteral("out"), 55.0); },
         {{"device", "out"}, {"level", 55.0}}},
        {"ConfigurationController.getHomePath", [&] { ConfigurationController::getHomePath(); },
         json::object()},
        {"PresenceController.publish",
         [&] { PresenceController::publish(account, true, QStringLiteral("Online")); },
         {{"accountId", "talvano"}, {"status", true}, {"note", "Online"}}},
        {"PresenceController.subscribeBuddy",
         [&] { PresenceController::subscribeBuddy(account, QStringLiteral("nobody@d.example"), false); },
         {{"accountId", "talvano"}, {"uri", "nobody@d.example"}, {"subscribe", false}}},
        {"VideoController.getDeviceList", [&] { VideoController::getDeviceList(); }, json::object()},
        {"VideoController.getDefaultDevice", [&] { VideoController::getDefaultDevice(); }, json::object()},
        {"VideoController.getCapabilities",
         [&] { VideoController::getCapabilities(QStringLiteral("cam")); },
         {{"device", "cam"}}},
        {"VideoController.getSettings",
         [&] { VideoController::getSettings(QStringLiteral("cam")); },
         {{"device", "cam"}}},
    };
    // Rows run in table order against one engine, so an earlier row may already have changed its
    // state; removeAccount, for example, runs before getAccountList.
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.op);
        // Counting first makes the check relative: entries already journalled under this name do
        // not disturb it.
        const auto before = entriesOf(c.op).size();
        EXPECT_NO_THROW(c.run());
        auto entries = entriesOf(c.op);
        // Exactly one new entry is allowed, so a call that is lost or sent twice fails. This is an
        // ASSERT because back() below needs an entry; a failure here ends the whole test, and the
        // remaining rows do not run.
        ASSERT_EQ(entries.size(), before + 1);
        // The whole object is compared, so a missing, extra or renamed argument fails as well as a
        // wrong value.
        EXPECT_EQ(entries.back()["args"], c.args);
        // Ties the entry to the current library context: the queue journalled with the call has to
        // be the isolate id that the context reports.
        EXPECT_EQ(entries.back()["queue"], LibraryContext::isolateId());
    }
}

// Stands apart from the table because the absence of accountId is the point: the operation gets
// the keys alone, unlike the other call operations tested here.
TEST_F(ControllerTest, PlayDtmfTakesNoAccount) {
    CallController::playDTMF(QStringLiteral("5"));
    auto e = lastEntry("CallController.playDTMF");
    EXPECT_EQ(e["args"]["keys"], "5");
    EXPECT_FALSE(e["args"].contains("accountId"));
}

// Follows one login in order: register, read the account back, choose codecs, then send a text.
// The later steps rely on the account registered at the start.
TEST_F(ControllerTest, RegistrationAndCodecsAsTheLoginUsesThem) {
    // Must come before registerAccount, as it shows that the id found afterwards was added by this
    // test.
    EXPECT_EQ(ConfigurationController::getAccountList(), QStringList{});
    registerAccount();
    // Index 0 is the first event reported, so REGISTERED has to come without another state ahead
    // of it.
    EXPECT_EQ(recorder.of("registrationStateChanged")[0].args[1], "REGISTERED");
    EXPECT_EQ(ConfigurationController::getAccountList(), QStringList{account});
    EXPECT_EQ(ConfigurationController::getAccountDetails(account).at(QStringLiteral("Account.username")),
              QStringLiteral("alice"));
    // The password reaches the engine but never its journal in the clear.
    EXPECT_EQ(journal().dump().find("s3cret-Pw"), std::string::npos);

    // Codec ids are found by name, because the list holds bare numbers. The outer loop goes over
    // the names, so chosen follows the order of preference and not the engine's order. If ids 3,
    // 1, 2 were named G.711u, Opus, G.711a, chosen would be 1, 2, 3.
    UIntList chosen;
    const UIntList ids = ConfigurationController::getCodecList();
    for (const char* name : {"Opus", "G.711a", "G.711u"}) {
        for (uint32_t id : ids) {
            if (ConfigurationController::getCodecDetails(account, id).at(QStringLiteral("CodecInfo.name")) ==
                QLatin1String(name)) {
                // Stopping at the first match keeps one id per name, even if the engine lists a
                // name twice.
                chosen.push_back(id);
                break;
            }
        }
    }
    // With one id per name at most, a size of 3 means that none of the three names was missing.
    ASSERT_EQ(chosen.size(), 3);
    ConfigurationController::setActiveCodecList(account, chosen);
    // JSON arrays compare element by element in order, so this also proves that the order of
    // preference reaches the engine.
    json expected = json::array();
    for (uint32_t id : chosen)
        expected.push_back(id);
    EXPECT_EQ(lastEntry("ConfigurationController.setActiveCodecList")["args"]["codecIds"], expected);
    EXPECT_EQ(ConfigurationController::applicationProxy(), QStringLiteral("relay.demo.example:5061"));
    EXPECT_EQ(ConfigurationController::getHomePath(), QStringLiteral("/tmp/parlo-home"));

    // The body maps a content type to its text. Cyrillic text is used so that a wrong encoding on
    // the way down would show.
    StringMap body;
    body[QStringLiteral("text/plain")] = QStringLiteral("привет");
    ConfigurationController::sendTextMessage(account, QStringLiteral("bob@demo.example"), body);
    auto sent = lastEntry("ConfigurationController.sendTextMessage");
    EXPECT_EQ(sent["args"]["to"], "bob@demo.example");
    // The outer parentheses are needed: the macro would otherwise split its argument at the comma
    // inside the braces.
    EXPECT_EQ(sent["args"]["content"], (json{{"text/plain", "привет"}}));
}

TEST_F(ControllerTest, AudioDevicesAreReadByIndex) {
    const QStringList inputs = ConfigurationController::getAudioInputDeviceList();
    const QStringList outputs = ConfigurationController::getAudioOutputDeviceList();
    ASSERT_FALSE(inputs.isEmpty());
    // Index 1 is selected further down, so at least two outputs have to exist.
    ASSERT_GE(outputs.size(), 2);
    // A device's index is its position in the list: with three inputs, the last name has to give
    // 2.
    EXPECT_EQ(ConfigurationController::getAudioInputDeviceIndex(inputs.back()), inputs.size() - 1);
    // An unknown name is answered with -1 and not with an exception, so callers have to check for
    // it.
    EXPECT_EQ(ConfigurationController::getAudioOutputDeviceIndex(QStringLiteral("no such device")), -1);
    ConfigurationController::setAudioOutputDevice(1);
    ConfigurationController::setAudioRingtoneDevice(1);
    // The result has three positions. The output device set above is expected at 0 and the
    // ringtone device at 2; position 1 is not checked, as this test selects no input.
    const IntList current = ConfigurationController::getCurrentAudioDevicesIndex();
    ASSERT_EQ(current.size(), 3);
    EXPECT_EQ(current[0], 1);
    EXPECT_EQ(current[2], 1);
}

// Takes one outgoing call through its life. Nothing here answers it: moving the clock is enough to
// bring it to CURRENT.
TEST_F(ControllerTest, ACallIsPlacedAnsweredAndEnded) {
    registerAccount();
    const QString id = CallController::placeCallWithMedia(account, QStringLiteral("sip:100@demo.example"),
                                                          MediaListEntries::standard(false));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(lastEntry("CallController.placeCallWithMedia")["args"]["media"],
              mediaJson(MediaListEntries::standard(false)));
    // Events caused by an operation come later, through the pump.
    EXPECT_TRUE(statesOf(id).empty());
    // Only the latest state counts, so the states on the way to CURRENT may change without
    // breaking the test. The empty check must stay in front of back(), since no event may have
    // come yet.
    ASSERT_TRUE(advanceUntil([&] {
        auto s = statesOf(id);
        return !s.empty() && s.back() == "CURRENT";
    }));
    EXPECT_EQ(CallController::getCallList(account), QStringList{id});
    EXPECT_FALSE(CallController::getCallDetails(account, id).empty());
    const MediaList media = CallController::currentMediaList(account, id);
    ASSERT_FALSE(media.isEmpty());
    EXPECT_EQ(media[0].at(QStringLiteral("MEDIA_TYPE")), QStringLiteral("MEDIA_TYPE_AUDIO"));
    // The true result says only that the request was taken; the end of the call is known when OVER
    // arrives through the pump.
    EXPECT_TRUE(CallController::hangUp(account, id));
    ASSERT_TRUE(advanceUntil([&] {
        auto s = statesOf(id);
        return !s.empty() && s.back() == "OVER";
    }));
    // An id the engine no longer knows gives whatever the engine gives, without an error.
    EXPECT_NO_THROW(CallController::getCallDetails(account, id));
}

TEST_F(ControllerTest, AnIncomingVideoCallIsAnsweredWithItsOwnMediaList) {
    registerAccount();
    // The returned text has to be given back with parlosim_free. QString::fromUtf8 makes its own
    // copy, so id stays valid after that.
    char* made = parlosim_incoming_call("sip:bob@demo.example", 1);
    const QString id = QString::fromUtf8(made);
    parlosim_free(made);
    ASSERT_TRUE(advanceUntil([&] { return !recorder.of("incomingCallWithMedia").empty(); }));
    const auto incoming = recorder.of("incomingCallWithMedia")[0];
    EXPECT_EQ(incoming.args[1], id.toStdString());
    // The list is read from the call and handed back unchanged, so the answer matches what the
    // call offers and not a standard list.
    const MediaList media = CallController::currentMediaList(account, id);
    ASSERT_GE(media.size(), 2);
    const QString device = MediaListEntries::sourceDevice(
        MediaListEntries::valueOf(MediaListEntries::videoEntry(media), QStringLiteral("SOURCE")));
    EXPECT_FALSE(device.isEmpty());
    CallController::acceptWithMedia(account, id, media);
    EXPECT_EQ(lastEntry("CallController.acceptWithMedia")["args"]["media"], mediaJson(media));
    ASSERT_TRUE(advanceUntil([&] {
        auto s = statesOf(id);
        return !s.empty() && s.back() == "CURRENT";
    }));
    CallController::hangUp(account, id);
}

// Each change is checked by reading it back from the engine, so the test covers the stored effect
// as well as the call.
TEST_F(ControllerTest, VideoDevicesAndTheirSettings) {
    const QStringList devices = VideoController::getDeviceList();
    ASSERT_FALSE(devices.isEmpty());
    const QString device = VideoController::getDefaultDevice();
    EXPECT_TRUE(devices.contains(device));
    VideoController::setDefaultDevice(devices.back());
    EXPECT_EQ(VideoController::getDefaultDevice(), devices.back());
    const CapabilitiesMap caps = VideoController::getCapabilities(devices.back());
    ASSERT_TRUE(caps.count(QStringLiteral("default")));
    ASSERT_FALSE(caps.at(QStringLiteral("default")).empty());
    // The keys of the inner map serve as sizes. Taking the first one keeps the test free of any
    // fixed resolution.
    const QString size = caps.at(QStringLiteral("default")).begin()->first;
    // One value is replaced in the settings the engine returned, so the other settings go back as
    // they were.
    StringMap settings = VideoController::getSettings(devices.back());
    settings[QStringLiteral("size")] = size;
    VideoController::applySettings(devices.back(), settings);
    EXPECT_EQ(lastEntry("VideoController.applySettings")["args"]["settings"]["size"], size.toStdString());
    EXPECT_EQ(VideoController::getSettings(devices.back()).at(QStringLiteral("size")), size);
}

// The fixture has already started the engine, so the context must be shut down before another
// library can take its place.
TEST_F(ControllerTest, AMissingEntryPointFailsBeforeTheEngineIsCalled) {
    // Nothing but the process's symbols of a library without the binding: lookups fail.
    LibraryContext::shutdown();
    // Both outcomes are accepted: init may reject the library at once or leave the failure to the
    // first lookup. What counts is that the operations below throw.
    try {
        LibraryContext::init(QStringLiteral("libm.so.6"));
    } catch (const ArgumentError&) {
    }
    // Taken after the switch, so entries written while the context shut down are not blamed on the
    // calls below.
    const auto before = journal().size();
    // One operation from each of the four controllers, since each one looks up entry points of its
    // own.
    EXPECT_THROW(CallController::hangUp(account, "c1"), ArgumentError);
    EXPECT_THROW(ConfigurationController::sendTextMessage(account, "x", StringMap{}), ArgumentError);
    EXPECT_THROW(PresenceController::publish(account, true, "Online"), ArgumentError);
    EXPECT_THROW(VideoController::getDeviceList(), ArgumentError);
    EXPECT_EQ(journal().size(), before);
}
