// The fake PBX's own behaviour that other tests and the demo rely on.
#include "rest_test_support.h"

#include "fixtures/fake_pbx/fake_jwt.h"

using namespace platform;
using resttest::qs;

namespace {

class FakePbxTest : public resttest::RestFixture {
protected:
    // Signs in over the wire with the web form. Without a captcha the argument stays nullopt and
    // the field is left out of the form, so the server can tell "not answered" from "answered
    // wrongly".
    RestResponse signIn(const QString& user, const QString& password,
                        std::optional<QString> captcha = std::nullopt) {
        auto r = request(HttpMethod::post, QStringLiteral("/auth"));
        r.sensitive = true;
        r.body = RestFormBody{{{QStringLiteral("username"), user},
                               {QStringLiteral("password"), password},
                               {QStringLiteral("domain"), QStringLiteral("demo.vats.test")},
                               {QStringLiteral("captcha"), captcha}}};
        return send(r);
    }

    // Parsing throws on text that is not JSON, which fails the calling test.
    static nlohmann::ordered_json json(const RestResponse& r) {
        return nlohmann::ordered_json::parse(r.text.toStdString());
    }

    // Decodes the middle of the three dot-separated parts: in "h.p.s" the dots are at 1 and 3, so
    // substr(2, 1) gives "p". The signature is not checked. The argument must be a well-formed
    // token, since the decoded part is dereferenced without a test.
    static nlohmann::ordered_json claimsOf(const std::string& jwt) {
        const auto first = jwt.find('.');
        const auto second = jwt.find('.', first + 1);
        return nlohmann::ordered_json::parse(
            *fakepbx::FakeJwt::fromBase64Url(jwt.substr(first + 1, second - first - 1)));
    }
};

TEST_F(FakePbxTest, SignInGivesATokenWithTheSessionClaims) {
    const auto answer = json(signIn(QStringLiteral("demo"), qs(server.password())));
    // The same id appears in the /user/57 paths used by the tests below.
    EXPECT_EQ(answer["user_id"], 57);
    const auto claims = claimsOf(answer["token"]);
    for (const char* key : {"user_name", "user_display_name", "user_id", "user_type", "domain_name",
                            "domain_account_id", "domain_id", "is_root", "exp"}) {
        EXPECT_TRUE(claims.contains(key)) << key;
    }
    EXPECT_EQ(claims["user_name"], "demo");
    EXPECT_EQ(claims["domain_name"], "demo.vats.test");

    struct Case {
        const char* user;
        const char* password;
        const char* field;
    };
    // An error is filed under the field at fault: a known user with a wrong password blames the
    // password, an unknown user the user name.
    for (const Case c : {Case{"demo", "wrong", "password"}, Case{"nobody", "x", "username"}}) {
        const RestResponse refused = signIn(QString::fromLatin1(c.user), QString::fromLatin1(c.password));
        EXPECT_EQ(refused.status, 400);
        EXPECT_TRUE(json(refused)["errors"].contains(c.field)) << refused.text.toStdString();
    }
}

TEST_F(FakePbxTest, CaptchaIsDemandedWithAnImageUntilAnswered) {
    // Stays in force for the whole test, so even the right password is refused until the captcha
    // field holds the expected answer.
    server.setCaptchaRequired(true);
    server.setCaptchaAnswer("4711");
    const RestResponse demanded = signIn(QStringLiteral("demo"), qs(server.password()));
    EXPECT_EQ(demanded.status, 400);
    const auto errors = json(demanded)["errors"];
    EXPECT_TRUE(errors["captcha"].contains("required"));
    const std::string image = errors["captcha_image"];
    EXPECT_EQ(image.rfind("data:image/png;base64,", 0), 0u);
    // Base64 has no comma, so the first one ends the data URL's prefix and the image bytes follow
    // it.
    const QByteArray png =
        QByteArray::fromBase64(QByteArray::fromStdString(image.substr(image.find(',') + 1)));
    // The first four bytes of the PNG signature. P is not a hex digit, so the escape ends after
    // 89.
    EXPECT_TRUE(png.startsWith("\x89PNG"));

    // A wrong answer is reported as "invalid", which sets it apart from the "required" of an
    // absent one.
    EXPECT_TRUE(json(signIn(QStringLiteral("demo"), qs(server.password()),
                            QStringLiteral("0000")))["errors"]["captcha"]
                    .contains("invalid"));
    EXPECT_EQ(signIn(QStringLiteral("demo"), qs(server.password()), QStringLiteral("4711")).status, 200);
}

TEST_F(FakePbxTest, RefreshRotatesTokensAndRevokedOrExpiredTokensGet401) {
    const auto first = json(signIn(QStringLiteral("demo"), qs(server.password())));
    // Built once and sent twice below; the second sending must fail because the first has used up
    // the refresh token.
    auto refresh = request(HttpMethod::post, QStringLiteral("/auth/refresh_token"));
    refresh.body = RestFormBody{{{QStringLiteral("refresh_token"), qs(first["refresh_token"])},
                                 {QStringLiteral("fingerprint"), QString()}}};
    const RestResponse renewed = send(refresh);
    ASSERT_EQ(renewed.status, 200);
    EXPECT_NE(json(renewed)["token"], first["token"]);
    EXPECT_EQ(send(refresh).status, 401) << "a refresh token works once";

    // Gives only the status for a chosen bearer token, so that fresh, revoked, expired and
    // malformed tokens can be compared on the same path.
    auto settings = [&](const std::string& bearer) {
        auto r = request(HttpMethod::get, QStringLiteral("/user/57/settings"));
        r.headers.set("Authorization", "Bearer " + QByteArray::fromStdString(bearer));
        return send(r).status;
    };
    const std::string fresh = json(renewed)["token"];
    EXPECT_EQ(settings(fresh), 200);
    server.revokeToken(fresh);
    EXPECT_EQ(settings(fresh), 401);
    // A negative lifetime makes the token issued next expire five seconds before its issue, so the
    // test need not wait.
    server.setTokenLifetime(std::chrono::seconds(-5));
    EXPECT_EQ(settings(server.issueTokens("demo").token), 401);
    EXPECT_EQ(settings("not.a.token"), 401);
}

TEST_F(FakePbxTest, CallHistoryFiltersAndPages) {
    signInDemo();
    struct Case {
        const char* direction;
        const char* search;
        const char* offset;
        std::size_t pageSize;
    };
    // Read from the server's own data, so the expected size of the second page follows it: 14
    // entries would give 14 - 10 = 4. As a page holds at most 10 rows, that case needs between 11
    // and 20 entries.
    const auto total = server.data().callHistory.at(57).size();
    ASSERT_GT(total, 10u);
    for (const Case c : {Case{"0", "", "0", 10}, Case{"0", "", "10", total - 10}, Case{"3", "", "0", 3},
                         Case{"0", "иванов", "0", 3}}) {
        auto r = request(HttpMethod::get, QStringLiteral("/user/57/call_history"));
        // The two dates are deliberately in different notations, day first with dots and year
        // first with dashes, and the server must take both. The search text is Cyrillic and so is
        // read as UTF-8, while the other values are plain ASCII.
        r.query = {{QStringLiteral("direction"), QString::fromLatin1(c.direction)},
                   {QStringLiteral("dateStart"), QStringLiteral("01.01.2019")},
                   {QStringLiteral("dateEnd"), QStringLiteral("2099-12-31")},
                   {QStringLiteral("search"), QString::fromUtf8(c.search)},
                   {QStringLiteral("offset"), QString::fromLatin1(c.offset)},
                   {QStringLiteral("pageSize"), QStringLiteral("10")}};
        const auto page = json(send(r));
        EXPECT_EQ(page["data"].size(), c.pageSize) << c.direction << " " << c.search << " " << c.offset;
    }
    // The token belongs to user 57 and is valid, so asking for another user's history is
    // forbidden, 403, and not unauthorized, 401.
    auto other = request(HttpMethod::get, QStringLiteral("/user/58/call_history"));
    EXPECT_EQ(send(other).status, 403);
}

TEST_F(FakePbxTest, RecordsEveryRequestWithItsTime) {
    const auto before = std::chrono::system_clock::now();
    signInDemo();
    auto r = request(HttpMethod::get, QStringLiteral("/domain/contacts/users"));
    r.query = {{QStringLiteral("domain"), QStringLiteral("demo.vats.test")}};
    EXPECT_EQ(send(r).status, 200);
    const auto seen = server.requests();
    // Only the contacts request is on record, so signInDemo must leave no request behind.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/webapi/domain/contacts/users");
    // Looked up in lower case, because header names do not depend on case.
    EXPECT_EQ(seen[0].header("authorization"), "Bearer " + token);
    EXPECT_GE(seen[0].time, before);
}

} // namespace
