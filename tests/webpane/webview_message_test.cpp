/*
 * Feeds literal JSON to the decoder of page messages and checks the records, refusals and script
 * text that come out. Decoding goes through fromWebview, which picks the record by the message's
 * type; the tests reach the concrete record by casting the envelope's body. Encoding goes the
 * other way through toWebview, which the started and ended records support and the page's own
 * records refuse. The tests share no state, so their order does not matter.
 */
#include "talvano/models/webview/campaign.h"
#include "talvano/models/webview/campaign_client_call.h"
#include "talvano/models/webview/campaign_ended.h"
#include "talvano/models/webview/campaign_started.h"
#include "talvano/models/webview/webview_message.h"
#include "talvano/models/webview/webview_message_errors.h"

#include <gtest/gtest.h>

namespace {

using talvano::WebviewMessage;
using Json = nlohmann::ordered_json;

TEST(WebviewMessageDecoding, ThePagesThreeMessagesBecomeTheirRecords) {
    const auto begin = WebviewMessage::fromWebview(
        Json::parse(R"({"type":"campaign_begin","message":{"id":7,"name":"Spring"}})"));
    // The body is held by a base type, so the cast proves which record was chosen. ASSERT stops
    // the test on a null pointer before the lines below read through it.
    const auto* campaign = dynamic_cast<const talvano::Campaign*>(begin.body.get());
    ASSERT_NE(campaign, nullptr);
    EXPECT_EQ(campaign->id, 7);
    EXPECT_EQ(campaign->name, QStringLiteral("Spring"));
    // Campaigns are told apart by id alone.
    EXPECT_EQ(*campaign, talvano::Campaign(7, QStringLiteral("Autumn")));
    EXPECT_FALSE(*campaign == talvano::Campaign(8, QStringLiteral("Spring")));

    const auto call = WebviewMessage::fromWebview(Json::parse(R"({"type":"campaign_client_call","message":
        {"id":31,"name":"Ivan","number0":"+100","number3":"200","info":"VIP","externalId":null,"statusId":2}})"));
    const auto* client = dynamic_cast<const talvano::CampaignClientCall*>(call.body.get());
    ASSERT_NE(client, nullptr);
    // The expected record is built from id, name and info alone, so the numbers and the status in
    // the message must not make the two unequal. The null externalId is accepted like an absent
    // one.
    EXPECT_EQ(*client, talvano::CampaignClientCall(31, QStringLiteral("Ivan"), QStringLiteral("VIP")));
    // The address is built from the id and the given domain: id 31 gives the user part
    // outbound_31.
    EXPECT_EQ(client->getAor(QStringLiteral("acme.example")), QStringLiteral("sip:outbound_31@acme.example"));
    // The loosest form that still decodes: empty name and info, no numbers, status 0, and an
    // externalId that is a text this time.
    const auto withExternal = WebviewMessage::fromWebview(Json::parse(R"({"type":"campaign_client_call",
        "message":{"id":1,"name":"","info":"","externalId":"x-9","statusId":0}})"));
    EXPECT_NE(dynamic_cast<const talvano::CampaignClientCall*>(withExternal.body.get()), nullptr);

    const auto end =
        WebviewMessage::fromWebview(Json::parse(R"({"type":"campaign_end","message":{"id":7}})"));
    const auto* ended = dynamic_cast<const talvano::CampaignEnded*>(end.body.get());
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(ended->id, 7);
    // The envelope's own form carries the record under "body".
    EXPECT_EQ(end.toJson(), Json::parse(R"({"body":{"id":7}})"));
    // fromJson is given type and message inside "body", whereas toJson above wrote the bare record
    // there, so the two forms are not interchangeable.
    EXPECT_EQ(WebviewMessage::fromJson(Json::parse(R"({"body":{"type":"campaign_end","message":{"id":9}}})"))
                  .body->type(),
              talvano::WebviewMessageContentTypeId::campaignEnded);
}

TEST(WebviewMessageDecoding, AMessageItCannotReadFailsWithItsReason) {
    enum class Kind { argument, type };
    struct Case {
        const char* text;
        Kind kind;
        std::string message; // for argument errors
    };
    const std::string unreadable = "Cannot convert the provided data from webview.";
    // The list names every known type, including the two that are refused with their own message
    // when the page sends them.
    const std::string supported = "is not one of the supported values: campaign_begin, campaign_client_call, "
                                  "campaign_client_call_end, campaign_beginned, campaign_end";
    // Argument errors cover the envelope: a missing part, a null type, an unknown type or one that
    // only travels to the page. A type of 5 is quoted as "5", and the line break in "a\nb" comes
    // out as a space, which keeps the reason on one line. Type errors cover the record's fields:
    // "7" is not read as 7, 7.5 is not cut to 7, and optional fields must have the right type once
    // present.
    const std::vector<Case> cases = {
        {R"({"type":"campaign_end"})", Kind::argument, unreadable},
        {R"({"message":{"id":1}})", Kind::argument, unreadable},
        {R"({"type":null,"message":{"id":1}})", Kind::argument, unreadable},
        {R"([1,2])", Kind::argument, unreadable},
        {R"({"type":"campaign_stop","message":{}})", Kind::argument, "\"campaign_stop\" " + supported},
        {R"({"type":5,"message":{}})", Kind::argument, "\"5\" " + supported},
        {R"({"type":"a\nb","message":{}})", Kind::argument, "\"a b\" " + supported},
        {R"({"type":"campaign_beginned","message":{"id":12}})", Kind::argument,
         "CampaignStartedMessage cannot be received from Webview."},
        {R"({"type":"campaign_client_call_end","message":{"id":12}})", Kind::argument,
         "CampaignClientCallEndedMessage cannot be received from Webview."},
        {R"({"type":"campaign_begin","message":{"id":"7","name":"Spring"}})", Kind::type, {}},
        {R"({"type":"campaign_begin","message":{"id":7}})", Kind::type, {}},
        {R"({"type":"campaign_begin","message":"7"})", Kind::type, {}},
        {R"({"type":"campaign_end","message":{"id":7.5}})", Kind::type, {}},
        {R"({"type":"campaign_client_call","message":{"id":1,"name":"n","statusId":2}})", Kind::type, {}},
        {R"({"type":"campaign_client_call","message":{"id":1,"name":"n","info":"i","statusId":"2"}})",
         Kind::type,
         {}},
        {R"({"type":"campaign_client_call","message":{"id":1,"name":"n","info":"i"}})", Kind::type, {}},
        {R"({"type":"campaign_client_call","message":{"id":1,"name":"n","info":"i","statusId":2,"number4":4}})",
         Kind::type,
         {}},
        {R"({"type":"campaign_client_call","message":{"id":1,"name":"n","info":"i","statusId":2,"externalId":3}})",
         Kind::type,
         {}},
    };
    for (const auto& c : cases) {
        // A case passes only by throwing one of the two expected errors. Any other exception
        // leaves the loop and fails the test without trying the remaining cases.
        try {
            (void)WebviewMessage::fromWebview(Json::parse(c.text));
            ADD_FAILURE() << c.text << ": decoded";
        } catch (const talvano::WebviewMessageArgumentError& error) {
            EXPECT_EQ(c.kind, Kind::argument) << c.text << ": " << error.what();
            EXPECT_EQ(error.what(), c.message) << c.text;
        } catch (const talvano::WebviewMessageTypeError& error) {
            // Only the kind is compared here, so these cases leave their message empty.
            EXPECT_EQ(c.kind, Kind::type) << c.text << ": " << error.what();
        }
    }
}

TEST(WebviewMessageEncoding, TheAnswerIsAnObjectLiteralInAPostMessageCall) {
    // The JSON stands in the call unquoted, so the page receives an object rather than a text it
    // would have to parse. The comparison is exact, which also fixes the key order: type before
    // message.
    EXPECT_EQ(WebviewMessage(std::make_shared<talvano::CampaignStarted>(12)).toWebview(),
              QStringLiteral(R"(window.postMessage({"type":"campaign_beginned","message":{"id":12}}))"));
    EXPECT_EQ(WebviewMessage(std::make_shared<talvano::CampaignEnded>(3)).toWebview(),
              QStringLiteral(R"(window.postMessage({"type":"campaign_end","message":{"id":3}}))"));
    // The page's own messages are never sent back.
    EXPECT_THROW(
        (void)WebviewMessage(std::make_shared<talvano::Campaign>(1, QStringLiteral("c"))).toWebview(),
        talvano::UnimplementedError);
    EXPECT_THROW((void)WebviewMessage(std::make_shared<talvano::CampaignClientCall>(1, QString(), QString()))
                     .toWebview(),
                 talvano::UnimplementedError);
    // Calls toJson on the record itself to show that the refusal does not depend on the envelope.
    // The try block is there because the text is checked too, which EXPECT_THROW cannot do.
    try {
        (void)talvano::Campaign(1, QString()).toJson();
        ADD_FAILURE() << "a campaign's begin message was encoded";
    } catch (const talvano::UnimplementedError& error) {
        // Both sides are C strings, so STREQ is needed to compare their characters instead of
        // their addresses.
        EXPECT_STREQ(error.what(), "CampaignBeginMessage cannot be sent to webview");
    }
    EXPECT_EQ(talvano::toText(talvano::WebviewMessageContentTypeId::campaignClientCallBegin),
              QStringLiteral("WebviewMessageContentTypeId.campaignClientCallBegin"));
}

} // namespace
