/*
 * Checks how a Call is read from the engine's text map, written back and printed. Most tests start
 * from minimal, change one key using with or without, and look at the field that results or at the
 * key named in the error. Together they pin which keys have defaults, which texts are rejected,
 * and which fields exist only in memory and are lost when a call is written and read again.
 */
#include "parlokit/bindings/native_errors.h"
#include "parlokit/models/call.h"

#include "platform/json/json_decode_error.h"

#include <gtest/gtest.h>

#include <vector>

using parlokit::Call;
using parlokit::CallState;
using parlokit::StringMap;

namespace {

// The id, peer number and account must be usable or the reading fails. CALL_STATE could be left
// out, but RINGING keeps the state apart from the default for a missing key.
StringMap minimal() {
    StringMap m;
    m[QStringLiteral("CALL_ID")] = QStringLiteral("4101");
    m[QStringLiteral("CALL_STATE")] = QStringLiteral("RINGING");
    m[QStringLiteral("PEER_NUMBER")] = QStringLiteral("300");
    m[QStringLiteral("ACCOUNTID")] = QStringLiteral("talvano");
    return m;
}

// Takes the map by value, so the caller's map is untouched. An existing key is replaced and a new
// one is added.
StringMap with(StringMap m, const char* key, const char* value) {
    m[QString::fromLatin1(key)] = QString::fromLatin1(value);
    return m;
}

// Builds a filtered copy. A key that is not there simply gives an equal map.
StringMap without(const StringMap& m, const char* key) {
    StringMap out;
    for (const auto& [k, v] : m)
        if (k != QLatin1String(key))
            out[k] = v;
    return out;
}

TEST(CallRecord, MinimalMapTakesTheDefaults) {
    const Call call = Call::fromJson(minimal());
    Call expected;
    expected.callId = QStringLiteral("4101");
    expected.callState = CallState::ringing;
    expected.peerNumber = QStringLiteral("300");
    expected.accountId = QStringLiteral("talvano");
    // Comparing with a default Call plus the four given fields also catches a wrong default in a
    // field not listed below.
    EXPECT_EQ(call, expected);
    EXPECT_EQ(call.callType, parlokit::CallType::outgoing);
    EXPECT_TRUE(call.audioPlaying);
    EXPECT_EQ(call.groupIdACD, -1);
    EXPECT_EQ(call.desktopSharing, parlokit::CallDesktopSharingMode::none);
    EXPECT_EQ(call.sipStatus, std::nullopt);
    EXPECT_EQ(call.videoSource, std::nullopt);
}

TEST(CallRecord, ConvertersReadTheEngineTexts) {
    struct Case {
        const char* key;
        const char* value;
        bool expected;
    };
    // FALSE, 0 and the empty text read as false and other text as true, which is why "no" gives
    // true. The AUDIO_PLAYING and IS_RECORDING cases use the opposite of the default, so a key
    // that was ignored would show.
    for (const Case& c : std::vector<Case>{{"AUDIO_MUTED", "FALSE", false},
                                           {"AUDIO_MUTED", "0", false},
                                           {"AUDIO_MUTED", "", false},
                                           {"AUDIO_MUTED", "no", true},
                                           {"AUDIO_MUTED", "1", true},
                                           {"AUDIO_PLAYING", "false", false},
                                           {"IS_RECORDING", "true", true}}) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const Call call = Call::fromJson(with(minimal(), c.key, c.value));
        const bool read = std::string(c.key) == "AUDIO_MUTED"     ? call.audioMuted
                          : std::string(c.key) == "AUDIO_PLAYING" ? call.audioPlaying
                                                                  : call.isRecording;
        EXPECT_EQ(read, c.expected);
    }
    EXPECT_EQ(Call::fromJson(with(minimal(), "GROUP_ID_A_C_D", "12")).groupIdACD, 12);
    // An empty source counts as no source, not as a source with an empty name.
    EXPECT_EQ(Call::fromJson(with(minimal(), "VIDEO_SOURCE", "")).videoSource, std::nullopt);
    EXPECT_EQ(Call::fromJson(with(minimal(), "VIDEO_SOURCE", "camera://usb0")).videoSource,
              QStringLiteral("camera://usb0"));
    // The call type travels as a digit: 0 is incoming and 1 is outgoing.
    EXPECT_EQ(Call::fromJson(with(minimal(), "CALL_TYPE", "0")).callType, parlokit::CallType::incoming);
    EXPECT_EQ(Call::fromJson(with(minimal(), "DESKTOP_SHARING", "remote")).desktopSharing,
              parlokit::CallDesktopSharingMode::remote);
}

TEST(CallRecord, StateTextsOutsideTheTableOrMissing) {
    // The two cases differ: a text outside the table becomes unknown, while a missing key becomes
    // inactive. Neither fails the reading.
    EXPECT_EQ(Call::fromJson(with(minimal(), "CALL_STATE", "DANCING")).callState, CallState::unknown);
    EXPECT_EQ(Call::fromJson(without(minimal(), "CALL_STATE")).callState, CallState::inactive);
    for (const char* text :
         {"INCOMING", "CONNECTING", "RINGING", "CURRENT", "HANGUP", "BUSY", "PEER_BUSY", "FAILURE", "HOLD",
          "UNHOLD", "INACTIVE", "OVER", "VIDEO_REINVITING", "AUDIO_REINVITING", "UNKNOWN"}) {
        const auto state = parlokit::callStateFromText(QString::fromLatin1(text));
        // Must hold before the optional is dereferenced on the next line.
        ASSERT_TRUE(state) << text;
        EXPECT_EQ(parlokit::callStateText(*state), QString::fromLatin1(text));
    }
    // toString gives the readable enum name, which is not the PEER_BUSY text used in the map.
    EXPECT_EQ(parlokit::toString(CallState::peerBusy), QStringLiteral("CallState.peerBusy"));
}

TEST(CallRecord, FailingKeysFailTheWholeReadingAndAreNamed) {
    struct Case {
        StringMap map;
        const char* key;
    };
    // Each map breaks exactly one key, so the key in the error can be compared exactly. An empty
    // GROUP_ID_A_C_D is an error here, although an empty AUDIO_MUTED or VIDEO_SOURCE is accepted.
    const std::vector<Case> cases{
        {without(minimal(), "CALL_ID"), "CALL_ID"},
        {with(minimal(), "PEER_NUMBER", ""), "PEER_NUMBER"},
        {without(minimal(), "ACCOUNTID"), "ACCOUNTID"},
        {with(minimal(), "GROUP_ID_A_C_D", ""), "GROUP_ID_A_C_D"},
        {with(minimal(), "GROUP_ID_A_C_D", "twelve"), "GROUP_ID_A_C_D"},
        {with(minimal(), "CALL_TYPE", "2"), "CALL_TYPE"},
        {with(minimal(), "DESKTOP_SHARING", "both"), "DESKTOP_SHARING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        try {
            (void)Call::fromJson(c.map);
            // Reached only when fromJson did not throw.
            ADD_FAILURE() << "read";
        } catch (const platform::JsonDecodeError& e) {
            EXPECT_EQ(e.key(), c.key);
        }
    }
}

TEST(CallRecord, WritesEveryKeyInOrderAndReadsBack) {
    Call call = Call::fromJson(minimal());
    call.videoSource = QStringLiteral("camera://usb0");
    call.groupIdACD = 7;
    call.confId = QStringLiteral("9101");
    call.isRecording = true;
    // The status, the talk time and the sending flag have no key in the written map. They are set
    // here to show that they get lost.
    call.sipStatus = 200;
    call.talkSecs = 9;
    call.isVideoSending = true;
    const StringMap written = call.toJson();
    QStringList keys;
    for (const auto& [key, value] : written)
        keys << key;
    // The expected order is not alphabetical, so it also relies on StringMap keeping the order of
    // insertion.
    EXPECT_EQ(
        keys.join(QLatin1Char(',')),
        QStringLiteral("CALL_ID,CALL_STATE,CALL_TYPE,VIDEO_SOURCE,VIDEO_MUTED,IS_A_C_D,GROUP_ID_A_C_D,"
                       "AUDIO_MUTED,AUDIO_PLAYING,AUDIO_ONLY,TRANSFERRING,AUDIO_CODEC,PEER_NUMBER,ACCOUNTID,"
                       "CONF_ID,IS_VIDEO_RECEIVING,DESKTOP_SHARING,IS_RECORDING"));
    EXPECT_EQ(written.at(QStringLiteral("CALL_TYPE")), QStringLiteral("1"));
    EXPECT_EQ(written.at(QStringLiteral("AUDIO_CODEC")), QString());
    EXPECT_EQ(written.at(QStringLiteral("IS_RECORDING")), QStringLiteral("true"));

    // What is read back equals the call with the three unwritten fields at their defaults.
    Call expected = call;
    expected.sipStatus.reset();
    expected.talkSecs = 0;
    expected.isVideoSending = false;
    EXPECT_EQ(Call::fromJson(written), expected);
}

TEST(CallRecord, UpdateStateKeepsEverythingElse) {
    Call call = Call::fromJson(with(minimal(), "CALL_STATE", "CURRENT"));
    // The talk time is not part of the map, so an updateState that went through toJson and
    // fromJson would lose it.
    call.talkSecs = 12;
    const Call held = call.updateState(QStringLiteral("HOLD"));
    EXPECT_EQ(held.callState, CallState::hold);
    EXPECT_EQ(held.talkSecs, 12);
    // Stricter than fromJson, which reads the same text as unknown.
    EXPECT_THROW((void)call.updateState(QStringLiteral("DANCING")), parlokit::ArgumentError);
    // Lower case is refused too, so the state texts are case-sensitive.
    EXPECT_THROW((void)call.updateState(QStringLiteral("current")), parlokit::ArgumentError);
}

TEST(CallRecord, TextFormListsTheFieldsInOrder) {
    const QString text = Call::fromJson(minimal()).toString();
    // An optional without a value prints as null. Only the start and the end are compared, so the
    // fields between them are not pinned here.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Call(callId: 4101, callState: CallState.ringing, sipStatus: null, "
                                       "callType: CallType.outgoing, videoSource: null,")))
        << text.toStdString();
    EXPECT_TRUE(
        text.endsWith(QStringLiteral("desktopSharing: CallDesktopSharingMode.none, isRecording: false)")));
}

} // namespace
