/*
 * Checks the plain record types for conferences, accounts, calls and presence without an engine or
 * a provider container. Tiles are read from string maps and written back, and the other records
 * are built by hand and compared through their defaults, text forms and equality. The tests share
 * only the tile map helper, which gives a fresh map on each call, so they can run in any order.
 */
#include "parlokit/models/app_presence_state.h"
#include "parlokit/models/conference_layout.h"
#include "parlokit/models/conference_or_call_local_state.h"
#include "parlokit/models/conference_participant.h"
#include "parlokit/models/conference_state.h"
#include "parlokit/models/sip_account.h"

#include "platform/json/json_decode_error.h"

#include <gtest/gtest.h>

using parlokit::ConferenceParticipant;
using parlokit::StringMap;

namespace {

// The smallest map that still reads as a tile. The uri entry holds a null QString and is accepted,
// so what counts for that key is its presence, not its content.
StringMap tile() {
    StringMap m;
    m[QStringLiteral("x")] = QStringLiteral("10");
    m[QStringLiteral("y")] = QStringLiteral("0");
    m[QStringLiteral("w")] = QStringLiteral("640");
    m[QStringLiteral("h")] = QStringLiteral("360");
    m[QStringLiteral("uri")] = QString();
    return m;
}

// y and uri stay at their defaults in the expected record, which shows that "0" and the null uri
// read as those defaults. Five keys go in and sixteen come out of toJson, so unset fields are
// written too and fromJson must read them back as unset.
TEST(ConferenceParticipantRecord, TileWithOnlyItsRequiredKeys) {
    const ConferenceParticipant p = ConferenceParticipant::fromJson(tile());
    ConferenceParticipant expected;
    expected.x = 10;
    expected.w = 640;
    expected.h = 360;
    EXPECT_EQ(p, expected);
    EXPECT_EQ(p.callId, std::nullopt);
    EXPECT_EQ(ConferenceParticipant::fromJson(p.toJson()), p);
    EXPECT_EQ(p.toJson().size(), 16u);
}

TEST(ConferenceParticipantRecord, MissingOrBadKeysFailNamed) {
    // Each pass copies the tile without one key, so the error can only be about that key and has
    // to name it. ADD_FAILURE is reached only when nothing was thrown.
    for (const char* key : {"x", "y", "w", "h", "uri"}) {
        StringMap m;
        for (const auto& [k, v] : tile())
            if (k != QLatin1String(key))
                m[k] = v;
        try {
            (void)ConferenceParticipant::fromJson(m);
            ADD_FAILURE() << key;
        } catch (const platform::JsonDecodeError& e) {
            EXPECT_EQ(e.key(), key);
        }
    }
    StringMap bad = tile();
    // Here the key is present but its text is no number; that ends in the same exception type as a
    // missing key.
    bad[QStringLiteral("w")] = QStringLiteral("wide");
    EXPECT_THROW((void)ConferenceParticipant::fromJson(bad), platform::JsonDecodeError);
}

TEST(ConferenceStateRecord, NewStateAndLayoutNumbers) {
    const parlokit::ConferenceState s;
    EXPECT_EQ(s.layout, parlokit::ConferenceLayout::grid);
    EXPECT_TRUE(s.isLocalVideoMuted);
    // QList compares by position, so the order counts here. It is not the order of the numbers
    // below: oneBig stands second in this list but has number 2, while oneBigWithSmall stands last
    // and has number 1.
    EXPECT_EQ(s.availableLayouts, (QList<parlokit::ConferenceLayout>{
                                      parlokit::ConferenceLayout::grid, parlokit::ConferenceLayout::oneBig,
                                      parlokit::ConferenceLayout::oneBigWithSmall}));
    EXPECT_EQ(parlokit::layoutNumber(parlokit::ConferenceLayout::grid), 0u);
    EXPECT_EQ(parlokit::layoutNumber(parlokit::ConferenceLayout::oneBigWithSmall), 1u);
    EXPECT_EQ(parlokit::layoutNumber(parlokit::ConferenceLayout::oneBig), 2u);
    EXPECT_EQ(parlokit::toString(parlokit::ConferenceLayout::oneBig),
              QStringLiteral("ConferenceLayout.oneBig"));
}

TEST(SipAccountRecord, TextFormNeverShowsThePassword) {
    parlokit::SipAccount account;
    account.details[QStringLiteral("Account.username")] = QStringLiteral("100");
    account.details[QStringLiteral("Account.password")] = QStringLiteral("s3cret-value");
    const QString text = account.toString();
    EXPECT_FALSE(text.contains(QStringLiteral("s3cret-value"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Account.username: 100")));
    EXPECT_EQ(account.state, QStringLiteral("UNREGISTERED"));

    parlokit::SipAccount reordered;
    reordered.details[QStringLiteral("Account.password")] = QStringLiteral("s3cret-value");
    reordered.details[QStringLiteral("Account.username")] = QStringLiteral("100");
    // Equal details compare equal whatever order they were put in.
    EXPECT_EQ(account, reordered);
}

TEST(LocalStateRecords, TextFormAndSetEquality) {
    parlokit::ConferenceOrCallLocalState local;
    local.isRecording = true;
    local.id = QStringLiteral("17");
    local.layout = parlokit::ConferenceLayout::oneBig;
    local.availableLayouts = {parlokit::ConferenceLayout::grid, parlokit::ConferenceLayout::oneBig};
    // Only four fields were set above. The rest show the defaults, where audioPlaying starts as
    // true and the other flags as false.
    EXPECT_EQ(
        local.toString(),
        QStringLiteral("ConferenceOrCallLocalState(isRecording: true, audioMuted: false, videoMuted: false, "
                       "audioPlaying: true, hold: false, isConference: false, id: 17, layout: "
                       "ConferenceLayout.oneBig, availableLayouts: [ConferenceLayout.grid, "
                       "ConferenceLayout.oneBig], desktopSharing: false)"));

    const QString a = QStringLiteral("sip:a@demo.example");
    const QString b = QStringLiteral("sip:b@demo.example");
    // Buddies compare as a set: order is ignored, a missing entry counts, and two lists of equal
    // length with different entries differ.
    EXPECT_EQ((parlokit::AppPresenceState{{a, b}}), (parlokit::AppPresenceState{{b, a}}));
    EXPECT_NE((parlokit::AppPresenceState{{a, b}}), (parlokit::AppPresenceState{{a}}));
    EXPECT_NE((parlokit::AppPresenceState{{a}}), (parlokit::AppPresenceState{{b}}));
}

} // namespace
