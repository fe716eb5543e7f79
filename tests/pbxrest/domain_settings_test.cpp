/*
 * Checks how the settings of a domain are decoded, written and compared, above all where these
 * three disagree. Two addresses are read from the nested "s112" object but are neither written nor
 * compared, and some other keys are written with fixed values but never read. A round trip
 * therefore gives an equal object without proving that nothing was lost, which the tests for these
 * fields check separately.
 */
#include "model_test_support.h"

#include "pbxrest/vats_api/domain_settings.h"

using namespace pbxrest;
using pbxtest::dump;
using pbxtest::expectDecodeError;
using pbxtest::parse;

namespace {

// No key is required at this level, so an empty object equals default-built settings. Nested parts
// such as counters stay absent instead of becoming objects full of zeros, and a missing
// tdosDefence gives the unknown value.
TEST(PbxDomainSettings, EmptyAnswer) {
    const auto settings = DomainSettings::fromJson(parse("{}"));
    EXPECT_EQ(settings.id, 0);
    EXPECT_EQ(settings.companyName, QString());
    EXPECT_EQ(settings.s112Type, 0);
    EXPECT_FALSE(settings.callRestrictions);
    EXPECT_FALSE(settings.onHoldMusic);
    EXPECT_FALSE(settings.counters);
    EXPECT_FALSE(settings.domainsPool);
    EXPECT_TRUE(settings.widgets.isEmpty());
    EXPECT_TRUE(settings.features.isEmpty());
    EXPECT_EQ(settings.tdosDefence, DomainSettingsTdosDefence::swaggerGeneratedUnknown);
    EXPECT_FALSE(settings.isEmailNotificationEnabled);
    EXPECT_EQ(settings.zendraUrl, QString());
    EXPECT_EQ(settings.rabbitUrl, QString());
    EXPECT_EQ(settings, DomainSettings{});
    EXPECT_EQ(DomainSettings::fromJsonFactory(parse("{}")), DomainSettings{});
}

// The same two keys also stand at the top level with other values, to show that those are ignored.
// Inside "s112", unknown keys such as "other" do no harm.
TEST(PbxDomainSettings, OperatorCardReadFromTheS112ObjectOnly) {
    const auto settings = DomainSettings::fromJson(parse(R"({
        "s112Type": 2, "s112Url": "https://card.example",
        "zendraUrl": "https://top-level.example", "rabbitUrl": "amqp://top-level",
        "s112": {"zendraUrl": " HTTPS://Auth.Example ", "rabbitUrl": "amqps://bus.example", "other": 1}})"));
    EXPECT_EQ(settings.s112Type, 2);
    EXPECT_EQ(settings.s112Url, QStringLiteral("https://card.example"));
    // Kept as received; trimming and lower-casing is the client's business.
    EXPECT_EQ(settings.zendraUrl, QStringLiteral(" HTTPS://Auth.Example "));
    EXPECT_EQ(settings.rabbitUrl, QStringLiteral("amqps://bus.example"));

    // Writing drops the whole "s112" object, so settings stored as JSON and read again have lost
    // both addresses, while s112Url, a top-level key, is kept.
    const auto written = settings.toJson();
    EXPECT_FALSE(written.contains("s112"));
    EXPECT_FALSE(written.contains("zendraUrl"));
    EXPECT_FALSE(written.contains("rabbitUrl"));
    const auto again = DomainSettings::fromJson(written);
    EXPECT_EQ(again.zendraUrl, QString());
    EXPECT_EQ(again.rabbitUrl, QString());
    EXPECT_EQ(again.s112Url, settings.s112Url);

    // A null object, an empty one and a null address all mean the same as no address and are not
    // errors.
    for (const char* text : {R"({"s112": null})", R"({"s112": {}})", R"({"s112": {"zendraUrl": null}})"}) {
        const auto empty = DomainSettings::fromJson(parse(text));
        EXPECT_EQ(empty.zendraUrl, QString()) << text;
        EXPECT_EQ(empty.rabbitUrl, QString()) << text;
    }
}

// The "s112" object has no model type of its own, so a bad value inside it is reported against
// DomainSettings with a dotted key, "s112.zendraUrl". Widgets and counters do have types and are
// named themselves. Null is refused for a widget's settings although it is accepted for "s112",
// and a count of 1.5 is refused because counts are integers.
TEST(PbxDomainSettings, BadOperatorCardOrWidgetFailsTheAnswer) {
    expectDecodeError<DomainSettings>(R"({"s112": "amqp://x"})", "DomainSettings", "s112", "amqp://x");
    expectDecodeError<DomainSettings>(R"({"s112": [1]})", "DomainSettings", "s112");
    expectDecodeError<DomainSettings>(R"({"s112": {"zendraUrl": 5}})", "DomainSettings", "s112.zendraUrl");
    expectDecodeError<DomainSettings>(R"({"s112": {"rabbitUrl": true}})", "DomainSettings", "s112.rabbitUrl");
    expectDecodeError<DomainSettings>(R"({"widgets": [{"name": "w"}]})", "Widget", "settings");
    expectDecodeError<DomainSettings>(R"({"widgets": [{"name": "w", "settings": null}]})", "Widget",
                                      "settings");
    expectDecodeError<DomainSettings>(R"({"counters": {"users": 1.5}})", "DomainSettings$Counters", "users");
    expectDecodeError<DomainSettings>(R"({"timeout": "30"})", "DomainSettings", "timeout");
    expectDecodeError<DomainSettings>(R"({"features": [{"enabled": "yes"}]})", "DomainFeature", "enabled");
}

// The input holds true and non-empty lists, yet the object keeps false and empty ones. Writing
// still emits these keys with the fixed values, so reading an answer and writing it back replaces
// what was received.
TEST(PbxDomainSettings, FieldsNeverReadStayFixed) {
    const auto settings = DomainSettings::fromJson(parse(R"({"isEmailNotificationEnabled": true,
        "extLines": [[{}]], "timeZones": [[{}]], "domainsPool": {"id": 3, "name": "p", "domains": [[{}]]}})"));
    EXPECT_FALSE(settings.isEmailNotificationEnabled);
    EXPECT_TRUE(settings.extLines.isEmpty());
    EXPECT_TRUE(settings.timeZones.isEmpty());
    ASSERT_TRUE(settings.domainsPool);
    EXPECT_TRUE(settings.domainsPool->domains.isEmpty());
    const auto json = settings.toJson();
    EXPECT_EQ(json["isEmailNotificationEnabled"], false);
    EXPECT_EQ(dump(json["extLines"]), "[]");
    EXPECT_EQ(dump(json["timeZones"]), "[]");
    // The neighbours id and name of domainsPool are read as usual; just its domains list stays
    // empty.
    EXPECT_EQ(dump(json["domainsPool"]), R"({"id":3,"name":"p","domains":[]})");
    // Wrong types under these keys do not matter either: they are never looked at.
    EXPECT_NO_THROW(DomainSettings::fromJson(parse(R"({"isEmailNotificationEnabled": "x", "extLines": 5})")));
}

// Keys without a value are written too, so even default settings produce the full list. The order
// is compared as one string, so a new, dropped or moved key in the writer fails here.
TEST(PbxDomainSettings, WrittenKeysInDeclarationOrder) {
    EXPECT_EQ(pbxtest::keysOf(DomainSettings{}.toJson()),
              "id,companyName,domainName,accountId,marketSegment,ownerName,tariffName,cityName,widgets,"
              "domainBlockInfo,callRestrictions,pickupNumber,extLineId,timeZone,maxErrorCount,timeout,email,"
              "statusAdmBlock,statusLockBalance,callhistoryLifetime,isEmailNotificationEnabled,"
              "emailNotificationBorder,dvoTransfer,dvoFaxTransfer,dvoConfConnect,dvoConfDisconnect,dvoHold,"
              "tdosDefence,isHideFinance,additionalSpec1,additionalSpec2,onHoldMusic,extLines,counters,"
              "domainsPool,features,timeZones,s112Type,s112Url");
    EXPECT_EQ(pbxtest::keysOf(DomainSettings_Counters{}.toJson()),
              "users,groups,ivrs,campaignsActive,campaignsPlanned,channels,inChannels,privateRouteChannels,"
              "selRecordings");
}

// The widget's settings are kept as raw JSON: "b" stays ahead of "a", 1 stays an integer and null
// is kept, where a typed copy might reorder or convert them. The text "ON_ALERT" is matched
// without regard to case and written as "on_alert".
TEST(PbxDomainSettings, FullAnswerRoundTrips) {
    const auto json = parse(R"({"id": 12, "companyName": "Acme", "domainName": "acme.example",
        "widgets": [{"name": "w", "settings": {"b": [1, 2.5], "a": null}}], "callRestrictions": 3,
        "tdosDefence": "ON_ALERT", "onHoldMusic": {"mediaType": "u_g", "name": "hold"},
        "counters": {"users": 40, "selRecordings": 2}, "features": [{"id": 1, "name": "crm", "enabled": true}],
        "s112Type": 1, "s112Url": "u"})");
    const auto settings = DomainSettings::fromJson(json);
    EXPECT_EQ(settings.tdosDefence, DomainSettingsTdosDefence::onAlert);
    ASSERT_EQ(settings.widgets.size(), 1);
    EXPECT_EQ(dump(settings.widgets[0].settings), R"({"b":[1,2.5],"a":null})");
    ASSERT_TRUE(settings.counters);
    EXPECT_EQ(settings.counters->users, 40);
    EXPECT_EQ(settings.counters->selRecordings, 2);
    EXPECT_EQ(dump(settings.toJson()["tdosDefence"]), R"("on_alert")");
    EXPECT_EQ(DomainSettings::fromJson(settings.toJson()), settings);
}

// Since equality skips the two addresses, the hashes must skip them as well, or equal settings
// would hash differently. The consequence for callers is that comparing old and new settings does
// not reveal a changed zendraUrl or rabbitUrl; those have to be compared on their own.
TEST(PbxDomainSettings, EqualityAndHashLeaveTheOperatorCardAddressesOut) {
    const auto base = DomainSettings::fromJson(parse(R"({"domainName": "d", "s112Url": "card"})"));
    auto other = base;
    other.zendraUrl = QStringLiteral("https://auth.example");
    other.rabbitUrl = QStringLiteral("amqps://bus.example");
    EXPECT_EQ(base, other);
    EXPECT_EQ(base.hashCode(), other.hashCode());
    EXPECT_EQ(platform::jsonHash(base), platform::jsonHash(other));

    // The card address s112Url does take part in the comparison, so the exclusion covers just the
    // two fields taken from the nested object.
    other.s112Url = QStringLiteral("card2");
    EXPECT_NE(base, other);
    auto widgets = base;
    // Both objects hold the same two widgets, so the order alone makes them unequal.
    widgets.widgets = {Widget{QStringLiteral("a"), 1}, Widget{QStringLiteral("b"), 2}};
    auto swapped = base;
    swapped.widgets = {widgets.widgets[1], widgets.widgets[0]};
    EXPECT_NE(widgets, swapped);
}

} // namespace
