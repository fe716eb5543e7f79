/*
 * Sends campaign messages into a signed-in application and checks what comes of them: the campaign
 * state, the panel, the calls placed and the script sent back to the page. A begin puts the
 * campaign in init, and after a wait the page is answered and the state turns to idle; a client
 * call then moves it to calling, and an end to finished until a second wait clears the current
 * campaign. Those waits are why many checks poll with a time limit while others read the state
 * straight after the message. The first test needs no application and works on state values alone.
 */
#include "campaign_app_fixture.h"

#include "talvano/components/spin_kit.h"
#include "talvano/icons/svg_image_widget.h"
#include "talvano/pages/operator_control/operator_control_button.h"

#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

namespace {

using campaigntest::CampaignAppTest;
using campaigntest::json;
using Kind = talvano::CampaignState::Kind;

// The whole script is compared as text, so the order of its keys and the absence of spaces are
// part of what the page receives.
const QString beginned12 =
    QStringLiteral(R"(window.postMessage({"type":"campaign_beginned","message":{"id":12}}))");

// Returns a JSON value rather than text, so that a test can drop or change one field of an
// otherwise good message. The id reappears in the address that is called: 77 gives the user part
// outbound_77.
json clientCall(int id, const char* name) {
    return json{{"type", "campaign_client_call"},
                {"message",
                 {{"id", id},
                  {"name", name},
                  {"number0", "+79990000001"},
                  {"info", "first contact"},
                  {"externalId", nullptr},
                  {"statusId", 1}}}};
}

TEST(CampaignState, TextFormsAndEqualityFollowTheVariantCampaignAndClient) {
    using talvano::CampaignState;
    const talvano::Campaign spring{12, QStringLiteral("Spring")};
    const talvano::CampaignClientCall nina{77, QStringLiteral("Nina"), QStringLiteral("vip")};
    // The state is held beside its expected text, one entry for each way a state is built here.
    // Only the calling state also carries a client, and its call id prints as null while none is
    // given.
    struct Case {
        CampaignState state;
        const char* text;
    };
    const Case cases[] = {
        {CampaignState::init(spring), "CampaignState.init(campaign: Campaign(id: 12, name: Spring))"},
        {CampaignState::idle(spring), "CampaignState.idle(campaign: Campaign(id: 12, name: Spring))"},
        {CampaignState::calling(spring, nina),
         "CampaignState.calling(campaign: Campaign(id: 12, name: Spring), currentClient: "
         "CampaignClientCall(id: 77, name: Nina, info: vip), callId: null)"},
        {CampaignState::afterCall(spring),
         "CampaignState.afterCall(campaign: Campaign(id: 12, name: Spring))"},
        {CampaignState::finished(spring), "CampaignState.finished(campaign: Campaign(id: 12, name: Spring))"},
        {CampaignState::error(spring), "CampaignState.error(campaign: Campaign(id: 12, name: Spring))"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.state.toString(), c.text);
        EXPECT_EQ(c.state.campaign(), spring);
        for (const Case& other : cases) {
            // Both loops walk the same array by reference, so comparing addresses tells whether
            // the two cases are the same entry. Of the 36 pairs only the 6 on the diagonal may be
            // equal; looping over copies would break this check.
            EXPECT_EQ(c.state == other.state, &c == &other) << c.text << " / " << other.text;
        }
    }
    // Campaigns compare by id; clients by id, name and info.
    EXPECT_EQ(CampaignState::idle(spring), CampaignState::idle({12, QStringLiteral("Renamed")}));
    EXPECT_NE(CampaignState::idle(spring), CampaignState::idle({13, QStringLiteral("Spring")}));
    // Id and name match here and only the info differs, which is enough to make two calling states
    // of one campaign unequal.
    EXPECT_NE(CampaignState::calling(spring, nina),
              CampaignState::calling(spring, {77, QStringLiteral("Nina"), QStringLiteral("other")}));
}

TEST_F(CampaignAppTest, ACampaignRunsFromTheBeginThroughOneClientToItsEnd) {
    startSignedIn();
    // A fatal assertion inside a helper leaves that helper only, so the test asks here whether to
    // go on; without it the later lines would run on an application that is not signed in.
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(panel(), nullptr);

    dispatch(R"({"type":"campaign_begin","message":{"id":12,"name":"Spring"}})");
    ASSERT_TRUE(current());
    EXPECT_EQ(current()->id, 12);
    EXPECT_EQ(campaign(12).state().kind(), Kind::init);
    // The operator status is published as soon as the campaign begins, ahead of the page's answer,
    // which the next line shows is still outstanding.
    EXPECT_EQ(published().last(), "op_outbound");
    EXPECT_TRUE(scripts().empty()) << "the page is told only after the wait";
    // The panel is null until a campaign shows it, as checked before the begin, so the condition
    // tests the pointer before asking whether it is visible.
    ASSERT_TRUE(waitUntil([this] { return panel() != nullptr && panel()->isVisible(); }));
    EXPECT_EQ(panel()->nameText(), "Spring");
    EXPECT_EQ(panel()->descriptionText(), "Loading campaign");
    // The circle blinks between the primary colour and the light blue while shown.
    EXPECT_TRUE(panel()->isBlinking());
    EXPECT_EQ(panel()->circleColor(), QColor::fromRgba(0xFF0068B4));
    // Two waits in a row cover one full blink, first to the light blue and then back to the
    // primary colour. A circle that changed once and stayed would pass the first wait and fail the
    // second.
    EXPECT_TRUE(waitUntil([this] { return panel()->circleColor() == QColor::fromRgba(0xFF33A6F3); }, 1000));
    EXPECT_TRUE(waitUntil([this] { return panel()->circleColor() == QColor::fromRgba(0xFF0068B4); }, 1000));

    // A second begin while one runs changes nothing.
    dispatch(R"({"type":"campaign_begin","message":{"id":13,"name":"Summer"}})");
    EXPECT_EQ(current()->id, 12);

    // The wait does not block: the event loop ran during it, and the answer comes after it.
    ASSERT_TRUE(waitUntil([this] { return !scripts().empty(); }, 3000));
    // Compared as a whole list: exactly one script has been sent, and the ignored campaign 13
    // added none.
    EXPECT_EQ(scripts(), std::vector<QString>{beginned12});
    // The answer has to reach the browser of the account's own controller, hence the check on the
    // id and not just on the text.
    EXPECT_EQ(browsers->calls.back().browser, account().controller->browserId());
    // Because campaigns compare by id, this confirms the idle kind and id 12; the name given here
    // does not take part.
    EXPECT_EQ(campaign(12).state(), talvano::CampaignState::idle({12, QStringLiteral("Spring")}));
    ASSERT_TRUE(waitUntil([this] { return panel()->descriptionText() == "Waiting for user action"; }));
    // The display in the panel depends on the state, so the cast doubles as a check of its type:
    // it gives null for anything but the spinner, and the next line stops the test before it is
    // used.
    auto* spinner = qobject_cast<talvano::SpinKit*>(panel()->stateDisplay());
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->kind(), talvano::SpinKit::Kind::hourglass);
    EXPECT_EQ(spinner->periodMs(), 2400);
    EXPECT_EQ(spinner->sizeHint(), QSize(50, 50));

    dispatch(clientCall(77, "Nina Client"));
    EXPECT_EQ(placedUris(), QStringList{"sip:outbound_77@demo.vats.test"});
    const auto placed = container().read(talvano::lastCallDetailsProvider);
    // One call has been placed so far, so the newest entry at the back is the one for this client.
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed.back().second.contact.displayName, "Nina Client");
    EXPECT_EQ(placed.back().second.contact.contactType, talvano::ContactType::domainUsers);
    // The client's id 77 does not become a contact id. The details carry -1 here, and 77 is found
    // in the campaign state and in the called address.
    EXPECT_EQ(placed.back().second.contact.id, -1);
    EXPECT_TRUE(placed.back().second.forCurrentCampaign);
    EXPECT_FALSE(placed.back().second.forTransfer);
    EXPECT_EQ(campaign(12).state().kind(), Kind::calling);
    EXPECT_EQ(campaign(12).state().currentClient()->id, 77);
    // The call has been requested but the state holds no call id at this point, so code reading it
    // must cope with an empty value while the kind is already calling.
    EXPECT_EQ(campaign(12).state().callId(), std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return panel()->descriptionText() == "Calling Nina Client"; }));
    // Looked up only after the description has changed, since the panel follows the state with a
    // delay and would otherwise still hold the idle display.
    auto* cancel = panel()->stateDisplay()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel call");

    // A second client while calling is ignored.
    dispatch(clientCall(78, "Other Client"));
    // Gives a wrongly accepted second client time to place its call; counting at once could pass
    // merely because nothing had happened yet.
    idle(100);
    EXPECT_EQ(placedUris().size(), 1);
    EXPECT_EQ(campaign(12).state().currentClient()->id, 77);

    // An end with another id still ends the running campaign.
    dispatch(R"({"type":"campaign_end","message":{"id":99}})");
    // The operator's status and the finished state are set by the end message itself, while the
    // current campaign is cleared only after the wait that follows.
    EXPECT_EQ(published().last(), "op_break");
    EXPECT_EQ(campaign(12).state().kind(), Kind::finished);
    EXPECT_EQ(current()->id, 12) << "still current during the wait";
    // The panel is tested for null in each round because it disappears once the finished campaign
    // has been cleared.
    ASSERT_TRUE(waitUntil([this] { return panel() && panel()->descriptionText() == "Finished"; }));
    auto* ready = qobject_cast<talvano::SvgImageWidget*>(panel()->stateDisplay());
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->color(), QColor::fromRgba(0xFF69E0A0));
    ASSERT_TRUE(waitUntil([this] { return !current(); }, 3000));
    ASSERT_TRUE(waitUntil([this] { return panel() == nullptr; }));
    // The single script is still the answer to the begin, so a count of 1 means that the end
    // produced none.
    EXPECT_EQ(scripts().size(), 1u) << "the end is not answered";

    // The same id later gets its earlier notifier back and starts again from init.
    talvano::CampaignNotifier* first = &campaign(12);
    // The pointer taken above is compared with the one found after this begin. Equal addresses
    // show that the notifier was kept, so it is the begin that has to bring its state back from
    // finished to init.
    dispatch(R"({"type":"campaign_begin","message":{"id":12,"name":"Spring"}})");
    EXPECT_EQ(&campaign(12), first);
    EXPECT_EQ(campaign(12).state().kind(), Kind::init);
}

TEST_F(CampaignAppTest, ACampaignAndItsCallEndWithTheSessionAndTheNextOperatorStartsClean) {
    startSignedIn();
    ASSERT_FALSE(HasFailure());
    dispatch(R"({"type":"campaign_begin","message":{"id":12,"name":"Spring"}})");
    ASSERT_TRUE(waitUntil([this] { return campaign(12).state().kind() == Kind::idle; }, 3000));
    dispatch(clientCall(77, "Nina Client"));
    ASSERT_EQ(placedUris(), QStringList{"sip:outbound_77@demo.vats.test"});
    // The engine reports the call a little later than the address is recorded. The test needs the
    // call's id from that report to compare it with the hang-up requested at sign-out.
    ASSERT_TRUE(waitUntil(
        [this] { return !container().read(parlokit::appCallStateProvider).activeCalls.isEmpty(); }));
    const QString clientCallId = container().read(parlokit::appCallStateProvider).activeCalls.front();

    ASSERT_NO_FATAL_FAILURE(signOut());
    // Unlike an end message, which leaves the campaign current during its wait, signing out clears
    // it at once, so no polling is used here.
    EXPECT_FALSE(current());
    EXPECT_EQ(campaign(12).state().kind(), Kind::finished);
    QStringList hungUp;
    // Every hang-up request in the engine's journal is collected, not just the last. The list must
    // then hold the client's call once and nothing else.
    for (const auto& e : testsupport::engineJournal("CallController.hangUp")) {
        hungUp << campaigntest::qs(e["args"]["id"].get<std::string>());
    }
    EXPECT_EQ(hungUp, QStringList{clientCallId});
    ASSERT_TRUE(
        waitUntil([this] { return container().read(parlokit::appCallStateProvider).activeCalls.isEmpty(); }));

    // Another operator of the domain signs in on the same window.
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("sidorov")));
    idle(1500); // past the old campaign's settle time
    EXPECT_FALSE(current());
    EXPECT_EQ(panel(), nullptr) << "no panel of the old campaign";
    dispatch(R"({"type":"campaign_begin","message":{"id":13,"name":"Summer"}})");
    ASSERT_TRUE(current());
    EXPECT_EQ(current()->id, 13);
    ASSERT_TRUE(waitUntil([this] { return panel() && panel()->isVisible(); }));
    EXPECT_EQ(panel()->nameText(), "Summer");
    ASSERT_TRUE(waitUntil([this] { return campaign(13).state().kind() == Kind::idle; }, 3000));
    dispatch(clientCall(78, "Omar Client"));
    // Only the last address matters here, so the check does not depend on whether the earlier
    // operator's call is still in the list.
    EXPECT_EQ(placedUris().last(), "sip:outbound_78@demo.vats.test");
    EXPECT_EQ(campaign(13).state().kind(), Kind::calling);
}

TEST_F(CampaignAppTest, ThePanelShowsThePagesNamesAsTheyAreAndCancelCallAsAButton) {
    startSignedIn();
    ASSERT_FALSE(HasFailure());
    // Long enough to be cut, so that the whole name goes into the tooltip.
    const QString name =
        QStringLiteral("<b>Spring</b> &amp; <img src=x> renewals of the contracts signed last year");
    dispatch(json{{"type", "campaign_begin"}, {"message", {{"id", 12}, {"name", name.toStdString()}}}});
    ASSERT_TRUE(waitUntil([this] { return panel() && panel()->isVisible(); }));
    QLabel* nameLabel = nullptr;
    // Plain text format is demanded of all labels in the panel, so that tags in a name are drawn
    // as letters. The name's own label is picked out by its text, as the loop has no other handle
    // on it.
    for (QLabel* label : panel()->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        if (label->text() == panel()->nameText()) {
            nameLabel = label;
        }
    }
    ASSERT_NE(nameLabel, nullptr);
    ASSERT_NE(panel()->nameText(), name) << "cut";
    // A cut name is the start of the full one followed by a single mark. With 20 letters and the
    // mark shown, chopped(1) leaves the 20 letters, which must begin the original.
    EXPECT_TRUE(name.startsWith(panel()->nameText().chopped(1)));
    // What the tooltip shows: a tooltip that looks like markup is drawn as markup.
    const QString tip = nameLabel->toolTip();
    QTextDocument shown;
    shown.setHtml(tip);
    // Both kinds of tooltip must give the name back. Escaped markup is read through the document
    // as the user would see it, while text that Qt takes as plain is compared directly; unescaped
    // tags would vanish in the document and fail.
    EXPECT_EQ(Qt::mightBeRichText(tip) ? shown.toPlainText() : tip, name);

    ASSERT_TRUE(waitUntil([this] { return campaign(12).state().kind() == Kind::idle; }, 3000));
    dispatch(clientCall(77, "<i>Nina</i> & Co"));
    ASSERT_TRUE(waitUntil([this] { return panel()->descriptionText() == "Calling <i>Nina</i> & Co"; }));
    auto* cancel = panel()->stateDisplay()->findChild<talvano::OperatorControlButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel call");
    EXPECT_EQ(cancel->size(), QSize(180, 30));
    // Past the display's entrance: the button's body is filled, not the panel's ground.
    idle(1000);
    const QImage image = panel()->grab().toImage();
    // The sample lies 6 px from the left edge at half height, so (6, 15) on this 180 by 30 button,
    // and is mapped to the panel because the picture was taken of the panel.
    const QPoint inside = cancel->mapTo(panel(), QPoint(6, cancel->height() / 2));
    const QColor seen = image.pixelColor(inside);
    const QColor body = cancel->look().background;
    // The body must be opaque for the next checks to mean anything: a translucent colour would
    // reach the picture mixed with the ground. Each channel may then differ by up to 8 steps.
    EXPECT_EQ(body.alpha(), 255);
    EXPECT_NEAR(seen.red(), body.red(), 8) << seen.name().toStdString();
    EXPECT_NEAR(seen.green(), body.green(), 8) << seen.name().toStdString();
    EXPECT_NEAR(seen.blue(), body.blue(), 8) << seen.name().toStdString();
    // A point 4 px from the panel's right edge serves as the ground colour to compare with.
    EXPECT_NE(body, image.pixelColor(QPoint(panel()->width() - 4, panel()->height() / 2))) << "stands out";
}

TEST_F(CampaignAppTest, AnEndDuringTheStartsWaitIsNotAnsweredAndTheCampaignStaysFinished) {
    startSignedIn();
    ASSERT_FALSE(HasFailure());
    dispatch(R"({"type":"campaign_begin","message":{"id":12,"name":"Spring"}})");
    // Short enough for the end to arrive while the begin is still waiting to answer the page.
    idle(300);
    dispatch(R"({"type":"campaign_end","message":{"id":12}})");
    EXPECT_EQ(campaign(12).state().kind(), Kind::finished);
    ASSERT_TRUE(waitUntil([this] { return !current(); }, 3000));
    idle(300); // past the start's own wait
    // The begin's pending answer must notice that the campaign has ended meanwhile. Otherwise it
    // would send its script and turn the finished state back to idle.
    EXPECT_TRUE(scripts().empty());
    EXPECT_EQ(campaign(12).state().kind(), Kind::finished);
    // A client now reaches no campaign: nothing runs.
    dispatch(clientCall(77, "Nina Client"));
    dispatch(R"({"type":"campaign_end","message":{"id":12}})");
    EXPECT_TRUE(placedUris().isEmpty());
    EXPECT_FALSE(current());
}

TEST_F(CampaignAppTest, MissedCallsAreCalledBackToTheShownAddressUnlessItCouldBreakTheCall) {
    startSignedIn();
    ASSERT_FALSE(HasFailure());
    // The cached contacts have to be there first, because the last checks expect the called
    // extension to be resolved to a name from them.
    ASSERT_TRUE(
        waitUntil([this] { return !container().read(talvano::persistentContactsCacheProvider).isEmpty(); }));
    struct Case {
        const char* message;
        const char* uri; // nullptr: no call
        std::optional<std::int64_t> group;
    };
    // A bare extension or number gets the scheme and the domain, while a full address is used as
    // it is. A group id that is null or left out gives no group. An empty user part, a space, a
    // tab or a line break means no call, but a semicolon is kept.
    const Case cases[] = {
        {R"({"to":"sip:101@demo.vats.test","group_id":4})", "sip:101@demo.vats.test", 4},
        {R"({"to":"101","group_id":null})", "sip:101@demo.vats.test", std::nullopt},
        {R"({"to":"+79990000103"})", "sip:+79990000103@demo.vats.test", std::nullopt},
        {R"({"to":""})", nullptr, std::nullopt},
        {R"({"to":"sip:@demo.vats.test","group_id":4})", nullptr, std::nullopt},
        // A SIP user by name is called back like an extension.
        {R"({"to":"sip:alice@demo.vats.test","group_id":4})", "sip:alice@demo.vats.test", 4},
        {R"({"to":"sip:10;1@demo.vats.test"})", "sip:10;1@demo.vats.test", std::nullopt},
        {R"({"to":"sip:al ice@demo.vats.test"})", nullptr, std::nullopt},
        {R"({"to":"sip:al\tice@demo.vats.test"})", nullptr, std::nullopt},
        {R"({"to":"alice\r\nX-Injected: 1"})", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Calls add up over the cases, so each case is measured against the counts just before it.
        // The first three raise them from 0 to 3, and the fourth, with its empty address, must
        // leave them at 3.
        const auto before = container().read(talvano::lastCallDetailsProvider).size();
        const auto uris = placedUris().size();
        dispatch(json{{"type", "missed_call"}, {"message", json::parse(c.message)}});
        const auto placed = container().read(talvano::lastCallDetailsProvider);
        if (!c.uri) {
            EXPECT_EQ(placed.size(), before);
            EXPECT_EQ(placedUris().size(), uris);
            continue;
        }
        ASSERT_EQ(placed.size(), before + 1);
        ASSERT_EQ(placedUris().size(), uris + 1);
        EXPECT_EQ(placedUris().last(), c.uri);
        EXPECT_EQ(placed.back().second.missingACDCallGroupId, c.group);
        EXPECT_FALSE(placed.back().second.forCurrentCampaign);
    }
    // Extension 101 is resolved against the cached contacts.
    const auto placed = container().read(talvano::lastCallDetailsProvider);
    // The first case was called by its full address, and the stored number is the extension alone,
    // without scheme and domain.
    EXPECT_EQ(placed[0].second.number.number, "101");
    EXPECT_EQ(placed[0].second.contact.displayName, QStringLiteral("Демо Пользователь"));
    EXPECT_FALSE(current()) << "a missed call is no campaign message";
}

TEST_F(CampaignAppTest, MessagesThatCannotBeReadFailAndChangeNothing) {
    startSignedIn();
    ASSERT_FALSE(HasFailure());
    // Covers wrong value types, a missing body, an unknown type, a null type and a message that is
    // no object. The type the application itself sends to the page as its answer is refused as
    // well when it comes in.
    const char* const failing[] = {
        R"({"type":"missed_call","message":{"to":5,"group_id":4}})",
        R"({"type":"missed_call","message":{"to":"101","group_id":"4"}})",
        R"({"type":"missed_call"})",
        R"({"type":"campaign_end"})",
        R"({"type":"campaign_beginned","message":{"id":12}})",
        R"({"type":"campaign_client_call_end","message":{"id":12}})",
        R"({"type":"campaign_begin","message":{"id":"12","name":"Spring"}})",
        R"({"type":"campaign_wander","message":{}})",
        R"({"type":null,"message":{}})",
        R"([1,2])",
    };
    for (const char* text : failing) {
        SCOPED_TRACE(text);
        // The exception reaches the caller of dispatch, so each failure can be tied to its own
        // message through the trace above.
        EXPECT_ANY_THROW(dispatch(text));
    }
    EXPECT_FALSE(current());
    EXPECT_TRUE(placedUris().isEmpty());
    EXPECT_TRUE(container().read(talvano::lastCallDetailsProvider).empty());

    // While a campaign runs, a client without "info" or with a text status fails and is not called.
    dispatch(R"({"type":"campaign_begin","message":{"id":7,"name":"Spring"}})");
    ASSERT_TRUE(waitUntil([this] { return campaign(7).state().kind() == Kind::idle; }, 3000));
    // Each variant differs from a good message in one field only, so a failure can be put down to
    // that field.
    json noInfo = clientCall(77, "Nina");
    noInfo["message"].erase("info");
    json textStatus = clientCall(77, "Nina");
    textStatus["message"]["statusId"] = "1";
    for (const json& bad : {noInfo, textStatus}) {
        EXPECT_ANY_THROW(dispatch(bad));
    }
    EXPECT_EQ(campaign(7).state().kind(), Kind::idle);
    EXPECT_TRUE(placedUris().isEmpty());
    // Later messages are handled normally.
    dispatch(clientCall(77, "Nina"));
    // The whole list is compared: a single address shows that the good client was called and that
    // neither of the two bad messages left a call behind.
    EXPECT_EQ(placedUris(), QStringList{"sip:outbound_77@demo.vats.test"});
}

} // namespace
