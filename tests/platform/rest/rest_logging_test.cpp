#include "rest_test_support.h"

#include "platform/rest/cookie_jar.h"
#include "platform/rest/rest_error.h"
#include "platform/rest/rest_logging_interceptor.h"

using namespace platform;
using resttest::qs;

namespace {

class RestLoggingTest : public resttest::RestFixture {
protected:
    void SetUp() override {
        const RestLoggingInterceptor logging(log);
        client->addRequestInterceptor(logging.requestInterceptor());
        client->addResponseInterceptor(logging.responseInterceptor());
    }

    void expectNotLogged(const std::string& secret) {
        ASSERT_FALSE(secret.empty());
        EXPECT_FALSE(log.all().contains(qs(secret))) << "logged: " << secret;
    }
};

TEST_F(RestLoggingTest, SecretsOfSignInAndLaterRequestsNeverReachTheLog) {
    const std::string password = "S3cret-Pa55+word";
    fakepbx::FakePbxOptions options;
    options.password = password;
    options.certificates = server.certificates();
    fakepbx::FakePbxServer pbx(options);

    auto signIn = request(HttpMethod::post, QStringLiteral("/auth"));
    signIn.baseUrl = qs(pbx.baseUrl());
    signIn.sensitive = true;
    signIn.body = RestFormBody{{{QStringLiteral("username"), QStringLiteral("demo")},
                                {QStringLiteral("password"), qs(password)},
                                {QStringLiteral("domain"), QStringLiteral("demo.vats.test")}}};
    const RestResponse answer = send(signIn);
    ASSERT_EQ(answer.status, 200);
    const auto body = nlohmann::ordered_json::parse(answer.text.toStdString());
    const std::string accessToken = body["token"];
    const std::string refreshToken = body["refresh_token"];
    CookieJar jar;
    jar.storeFrom(answer);
    const QByteArray cookie = jar.cookieHeader(answer.url);

    // A later request that carries all of them, answered with a body that is logged.
    auto settings = request(HttpMethod::get, QStringLiteral("/user/57/settings"));
    settings.baseUrl = qs(pbx.baseUrl());
    settings.headers.set("Authorization", "Bearer " + QByteArray::fromStdString(accessToken));
    settings.headers.set("Cookie", cookie);
    ASSERT_EQ(send(settings).status, 200);

    // And one that fails, so the client's own failure line is written too.
    client->setTimeout(std::chrono::milliseconds(200));
    pbx.script("GET", "/webapi/domain/settings", fakepbx::ScriptedAnswer::delayed(std::chrono::seconds(5)));
    auto slow = settings;
    slow.path = QStringLiteral("/domain/settings");
    EXPECT_THROW(send(slow), RestError);

    expectNotLogged(password);
    expectNotLogged(accessToken);
    expectNotLogged(refreshToken);
    for (const auto& [name, value] : jar.cookiesFor(answer.url)) {
        expectNotLogged(value.toStdString());
    }
    EXPECT_FALSE(log.all().contains(QStringLiteral("Authorization"), Qt::CaseInsensitive));
    EXPECT_FALSE(log.all().contains(QStringLiteral("Set-Cookie"), Qt::CaseInsensitive));

    // What is logged: method, URL, status, the answer of the request not marked sensitive.
    EXPECT_TRUE(
        log.all().contains(QStringLiteral("--> POST ") + qs(pbx.baseUrl()) + QStringLiteral("/auth")));
    EXPECT_TRUE(log.all().contains(QStringLiteral("<-- 200 ") + qs(pbx.baseUrl()) +
                                   QStringLiteral("/user/57/settings")));
    EXPECT_TRUE(log.all().contains(QStringLiteral("Демо Пользователь")));
    EXPECT_TRUE(log.all().contains(QStringLiteral("GET /webapi/domain/settings failed")));
}

TEST_F(RestLoggingTest, QueryTextsAndRequestBodiesStayOutOfTheLog) {
    signInDemo();
    auto r = request(HttpMethod::get, QStringLiteral("/user/57/call_history"));
    r.query = {{QStringLiteral("search"), QStringLiteral("private-search-text")}};
    send(r);
    auto form = request(HttpMethod::post, QStringLiteral("/auth/refresh_token"));
    form.body = RestFormBody{{{QStringLiteral("refresh_token"), QStringLiteral("form-secret-value")}}};
    send(form);
    EXPECT_FALSE(log.all().contains(QStringLiteral("private-search-text")));
    EXPECT_FALSE(log.all().contains(QStringLiteral("form-secret-value")));
    EXPECT_TRUE(log.all().contains(QStringLiteral("--> END POST (")));
}

TEST(RestLoggingBodyTest, SecretLookingKeysAreMaskedInLoggedAnswers) {
    const QString logged = RestLoggingInterceptor::loggableBody(QString::fromUtf8(
        R"({"name":"demo","password":"p1","passwordСonfirm":"p2","nested":[{"access_token":"t1","hash":"h1"}]})"));
    for (const char* secret : {"p1", "p2", "t1", "h1"}) {
        EXPECT_FALSE(logged.contains(QString::fromLatin1("\"") + QString::fromLatin1(secret) +
                                     QString::fromLatin1("\"")))
            << secret << " in " << logged.toStdString();
    }
    EXPECT_TRUE(logged.contains(QStringLiteral("\"name\":\"demo\"")));
}

} // namespace
