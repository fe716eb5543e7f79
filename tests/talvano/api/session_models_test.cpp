/*
 * Checks the value types that carry a session and a window's context through JSON, with no server
 * or event loop. claims() gives one valid set of claims; tests break it key by key, mint a token
 * from it, or build a window context on it through mainContext(). Two rules run through the tests:
 * a password is held in memory but is not written to JSON, and wrong JSON ends in a
 * JsonDecodeError, while a malformed token gives std::invalid_argument. The last tests cover
 * server error bodies and the masking of secrets in text.
 */
#include "platform/json/json.h"

#include "fixtures/fake_pbx/fake_jwt.h"
#include "pbxrest/vats_api/sign_in_models.h"
#include "talvano/exceptions/api_exceptions.h"
#include "talvano/models/authorization_data.h"
#include "talvano/models/domain.h"
#include "talvano/models/engine_instance.h"
#include "talvano/models/jwt_payload.h"
#include "talvano/models/new_engine_request.h"

#include <gtest/gtest.h>

using namespace talvano;
using platform::Json;

namespace {

// A valid set that leaves out optional keys such as "token", "read_only" and "user_is_supervisor",
// so that their defaults show. The operator flag is 2, which reads as true.
Json claims() {
    return Json{{"user_name", "petrova"},
                {"user_display_name", "Мария Петрова"},
                {"user_id", 59},
                {"user_type", 1},
                {"domain_name", "demo.test"},
                {"domain_account_id", 3401},
                {"domain_id", 12},
                {"is_root", false},
                {"user_is_operator", 2}};
}

TEST(AuthorizationDataTest, ReadsClaimsWithDefaultsAndWritesEveryKeyButThePassword) {
    auto session = AuthorizationData::fromJson(claims());
    EXPECT_EQ(session.userName, QStringLiteral("petrova"));
    EXPECT_EQ(session.userId, 59);
    EXPECT_TRUE(session.isOperator);
    EXPECT_FALSE(session.isSupervisor);
    EXPECT_FALSE(session.isReadOnly);
    EXPECT_FALSE(session.token.has_value());

    session.isSupervisor = true;
    session.password = QStringLiteral("typed-secret");
    const Json written = session.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) {
        keys.push_back(key);
    }
    // The order of the keys is checked along with their names. Values that are not set are still
    // written, as null, but the password has no key at all.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"user_name", "user_display_name", "user_id", "user_type",
                                        "domain_name", "domain_account_id", "domain_id", "is_root", "token",
                                        "refresh_token", "read_only", "user_is_supervisor",
                                        "user_is_operator", "tariff_category_id", "application_proxy"}));
    EXPECT_EQ(written["user_is_supervisor"], 1);
    // The flag was read from 2 and becomes 1 here, as only true or false is kept in between.
    EXPECT_EQ(written["user_is_operator"], 1);
    EXPECT_TRUE(written["token"].is_null());
    // Searches the whole text, so the password would be found under whatever key it was written.
    EXPECT_EQ(written.dump().find("typed-secret"), std::string::npos);

    // The written token is null, so reading it back also shows that null is accepted for an
    // optional key and means the same as a missing one.
    const auto back = AuthorizationData::fromJson(written);
    EXPECT_TRUE(back.isSupervisor);
    EXPECT_FALSE(back.password.has_value());
}

struct BadClaim {
    const char* key;
    Json value; // null: the key is removed
};

// Types are not converted: 59.0 and "59" are refused for an integer, 1 for the boolean is_root,
// and true for the operator flag, which has to be an integer. Optional keys may be missing, but a
// value of the wrong type fails there as well.
TEST(AuthorizationDataTest, MissingOrMistypedClaimsFailNamingRecordAndKey) {
    const BadClaim cases[] = {
        {"is_root", nullptr},
        {"user_name", nullptr},
        {"user_id", 59.0},
        {"user_id", "59"},
        {"is_root", 1},
        {"user_is_operator", true},
        {"user_is_supervisor", 1.0},
        {"tariff_category_id", "3"},
        {"token", 5},
    };
    for (const auto& c : cases) {
        Json json = claims();
        // The nullptr in the table becomes a JSON null and serves as a mark for removal; it is
        // never stored under the key.
        if (c.value.is_null()) {
            json.erase(c.key);
        } else {
            json[c.key] = c.value;
        }
        try {
            (void)AuthorizationData::fromJson(json);
            ADD_FAILURE() << c.key << " " << c.value.dump() << " was accepted";
        } catch (const platform::JsonDecodeError& e) {
            // The error names the record and the key, so a failure can be traced without the value
            // itself.
            EXPECT_EQ(e.record(), "AuthorizationData") << c.key;
            EXPECT_EQ(e.key(), c.key);
        }
    }
}

// Only the two tokens and the password are passed in, so the domain name can come from nowhere but
// the token's payload.
TEST(AuthorizationDataTest, SignInSessionComesFromTheTokenPayload) {
    const fakepbx::FakeJwt jwt("k");
    const std::string token = jwt.mint(claims());
    const auto session = AuthorizationData::fromSignIn(QString::fromStdString(token), QStringLiteral("r-1"),
                                                       QStringLiteral("pw"));
    EXPECT_EQ(session.domainName, QStringLiteral("demo.test"));
    EXPECT_EQ(session.token, QString::fromStdString(token));
    EXPECT_EQ(session.refreshToken, QStringLiteral("r-1"));
    EXPECT_EQ(session.password, QStringLiteral("pw"));

    // The first three lack the three dot-separated parts of a JWT, and "!!!" is outside the
    // base64url alphabet.
    for (const char* bad : {"", "abc", "a.b", "a.!!!.c", "a.bm90IGpzb24.c"}) {
        EXPECT_THROW((void)jwtPayload(QString::fromLatin1(bad)), std::invalid_argument) << bad;
    }
}

TEST(DomainTest, SignedOutValueAndTextForm) {
    EXPECT_EQ(Domain::signedOut().domainName, QStringLiteral("???"));
    EXPECT_EQ(Domain::signedOut().domainId, 0);
    const Domain d{QStringLiteral("demo.test"), 3401, 12};
    EXPECT_EQ(d.toString(),
              QStringLiteral("Domain(domainName: demo.test, domainAccountId: 3401, domainId: 12)"));
    EXPECT_EQ(d.toJson().dump(), R"({"domainName":"demo.test","domainAccountId":3401,"domainId":12})");
    // Equal values must give equal hashes, or lookups in hash containers would miss them.
    EXPECT_EQ(d.hashCode(), (Domain{QStringLiteral("demo.test"), 3401, 12}.hashCode()));
}

// A main window's context with a signed-in session. It includes a password, so that the hand-over
// test can show that it gets lost on the way.
EngineInstance mainContext() {
    auto instance =
        EngineInstance::init(AppData{QStringLiteral("/data/app"), QStringLiteral("/data/app/logs"),
                                     QStringLiteral("/data/app/persist")},
                             DeviceInfo{QStringLiteral("AbCdEfGh12345678")},
                             WindowConfig{WindowType::main, windowControllerFromId(0)});
    auto session = std::make_shared<AuthorizationData>(AuthorizationData::fromJson(claims()));
    session->token = QStringLiteral("t");
    session->refreshToken = QStringLiteral("r");
    session->password = QStringLiteral("never-handed-over");
    instance.authData = session;
    return instance;
}

TEST(EngineInstanceTest, ContextSurvivesTheHandOverWithoutThePassword) {
    const auto instance = mainContext();
    // Not passed in by mainContext(): it is derived from the first storage path, /data/app, by
    // adding config.yaml.
    EXPECT_EQ(instance.configFile, QStringLiteral("/data/app/config.yaml"));
    const Json json = instance.toJson();
    EXPECT_EQ(json["parentWindowConfig"]["windowController"], 0);
    EXPECT_EQ(json["parentWindowConfig"]["windowType"], "main");
    EXPECT_EQ(json.dump().find("never-handed-over"), std::string::npos);

    const auto back = EngineInstance::fromJson(json);
    // The sender's window configuration travels as "parentWindowConfig" and does not become the
    // receiver's own, which stays empty after reading.
    EXPECT_FALSE(back.windowConfig.has_value());
    EXPECT_EQ(back.appStorage, instance.appStorage);
    EXPECT_EQ(back.deviceInfo, instance.deviceInfo);
    EXPECT_EQ(back.configFile, instance.configFile);
    EXPECT_EQ(back.minWindowHeight, 800.0);
    ASSERT_TRUE(back.authData);
    EXPECT_EQ(back.authData->token, QStringLiteral("t"));
    EXPECT_EQ(back.authData->refreshToken, QStringLiteral("r"));
    EXPECT_FALSE(back.authData->password.has_value());

    Json other = json;
    // The parent's window configuration may be missing, and a null authData stands for a
    // signed-out context; neither is an error.
    other.erase("parentWindowConfig");
    other["authData"] = nullptr;
    // A whole number is accepted for this floating-point field, 675 being read as 675.0, whereas
    // the string "800" further down is refused.
    other["minWindowHeight"] = 675;
    const auto child = EngineInstance::fromJson(other);
    EXPECT_FALSE(child.authData);
    EXPECT_EQ(child.minWindowHeight, 675.0);

    for (const char* key : {"appStorage", "deviceInfo", "minWindowHeight"}) {
        Json broken = json;
        broken.erase(key);
        EXPECT_THROW((void)EngineInstance::fromJson(broken), platform::JsonDecodeError) << key;
    }
    Json wrong = json;
    wrong["minWindowHeight"] = "800";
    EXPECT_THROW((void)EngineInstance::fromJson(wrong), platform::JsonDecodeError);
}

// The request does not know how to convert its argument, so the caller passes a writer to toJson()
// and a matching reader to fromJson().
TEST(NewEngineRequestTest, OnlySubWindowsAreStartedAndTheTypeIsRead) {
    const auto parent = std::make_shared<const EngineInstance>(mainContext());
    const auto writer = [](const QString& arg) { return Json(arg); };
    const auto reader = [](const Json& json) { return json.get<QString>(); };

    NewEngineRequest<QString> request{QStringLiteral("chat 58"), parent, WindowType::chat};
    const Json json = request.toJson(writer);
    EXPECT_EQ(json["windowType"], "chat");
    const auto back = NewEngineRequest<QString>::fromJson(json, reader);
    EXPECT_EQ(back.arg, QStringLiteral("chat 58"));
    EXPECT_EQ(back.windowType, WindowType::chat);
    EXPECT_EQ(back.parent->appStorage, parent->appStorage);

    // Setting the type is allowed; it is toJson() that refuses a main window. The JSON made
    // earlier is not affected and still says "chat".
    request.windowType = WindowType::main;
    try {
        (void)request.toJson(writer);
        ADD_FAILURE() << "a main window is never started by request";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "wrong window type");
    }
    Json unknown = json;
    unknown["windowType"] = "settings";
    EXPECT_THROW((void)NewEngineRequest<QString>::fromJson(unknown, reader), platform::JsonDecodeError);
}

TEST(DeviceInfoTest, RandomIdsAreSixteenLettersOrDigits) {
    // The fixed seed makes the ids the same in every run. The second differs from the first
    // because both calls advance the same generator.
    std::mt19937 generator(7);
    const auto a = DeviceInfo::fresh(generator).preloadedId;
    const auto b = DeviceInfo::fresh(generator).preloadedId;
    EXPECT_EQ(a.size(), 16);
    EXPECT_NE(a, b);
    for (const QChar c : a + b) {
        // isLetterOrNumber() also accepts letters of other scripts, so the limit of 128 is needed
        // to keep the ids to ASCII.
        EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << int(c.unicode());
    }
}

// Entries under "errors" are sorted by the type of their value: the object under "username"
// becomes a field error, the string under "CAPTCHA_IMAGE" an error without a field, and the number
// under "n" is dropped. That leaves one entry in each list.
TEST(ApiReturnedCodeWithDetailsExceptionTest, ErrorBodiesGiveDetailsOrJustTheCode) {
    const ApiReturnedCodeWithDetailsException details(
        QStringLiteral(
            R"({"errors": {"username": {"invalid": "Wrong user"}, "CAPTCHA_IMAGE": "abc", "n": 5}})"),
        400);
    EXPECT_EQ(details.code, 400);
    ASSERT_EQ(details.fieldErrors.size(), 1);
    EXPECT_EQ(details.fieldErrors[0],
              (FieldErrors{QStringLiteral("username"),
                           {ErrorData{QStringLiteral("invalid"), QStringLiteral("Wrong user")}}}));
    ASSERT_EQ(details.otherErrors.size(), 1);
    ASSERT_TRUE(details.getOtherError());
    EXPECT_EQ(details.getOtherError()->message, QStringLiteral("abc"));
    // The body says "username", so this lookup shows that field names are matched without regard
    // to case.
    ASSERT_TRUE(details.getFieldErrors(QStringLiteral("Username")));
    EXPECT_FALSE(details.getFieldErrors(QStringLiteral("password")));

    // None of these bodies holds a usable detail; in the first, for example, the message is a
    // number. The constructor then throws the plain ApiReturnedCodeException with the same code,
    // so a details exception that exists always has something to show.
    for (const char* body : {R"({"errors": {"password": {"x": 1}}})", "oops", "", R"({"errors": []})", "[1]",
                             R"({"error": {}})"}) {
        try {
            ApiReturnedCodeWithDetailsException unusable(QString::fromUtf8(body), 418);
            ADD_FAILURE() << body << " gave details";
        } catch (const ApiReturnedCodeException& e) {
            EXPECT_EQ(e.code, 418) << body;
        }
    }
}

} // namespace

namespace {

TEST(AuthPostRequestBodyTest, TextFormMasksThePasswordAndTheCaptchaAnswer) {
    pbxrest::AuthPost_RequestBody body;
    body.username = QStringLiteral("demo");
    body.password = QStringLiteral("pw-Secret-1");
    body.domain = QStringLiteral("demo.vats.test");
    body.captcha = QStringLiteral("48213");
    const QString text = body.toString();
    EXPECT_FALSE(text.contains(QStringLiteral("pw-Secret-1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("48213"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("demo.vats.test")));
    // One mask for the password and one for the captcha answer, so both fields stay visible as
    // present while their values are hidden.
    EXPECT_EQ(text.count(QStringLiteral("***")), 2);
}

} // namespace
