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

TEST_F(RestLoggingTest, BrokerCredentialsOfTheDomainSettingsAreMasked) {
    fakepbx::FakePbxOptions options;
    options.password = "Br0ker-Secret+1";
    options.certificates = server.certificates();
    fakepbx::FakePbxServer pbx(options);
    auto settings = request(HttpMethod::get, QStringLiteral("/domain/settings"));
    settings.baseUrl = qs(pbx.baseUrl());
    settings.headers.set("Authorization",
                         "Bearer " + QByteArray::fromStdString(pbx.issueTokens("demo").token));
    const RestResponse answer = send(settings);
    ASSERT_EQ(answer.status, 200);
    ASSERT_TRUE(answer.text.contains(qs(pbx.password()))) << "the broker address carries credentials";
    expectNotLogged(pbx.password());
    expectNotLogged("demo-bus");
    EXPECT_TRUE(log.all().contains(QStringLiteral("amqp://***@127.0.0.1:5672/demo")));
}

// Whatever the status, and also from the host a redirect points to, a deeply nested answer is
// never walked: its body is left out of the log.
TEST_F(RestLoggingTest, DeeplyNestedAnswersAreLoggedWithoutTheirBody) {
    fakepbx::FakePbxOptions other;
    other.host = "127.0.0.2";
    other.certificates = server.certificates();
    fakepbx::FakePbxServer target(other);
    const std::string deep = std::string(30000, '[') + std::string(30000, ']');
    const std::string location = "https://redirect-user:redirect-pw@" + target.endpoint() + "/webapi";
    for (const int status : {200, 307, 401, 500}) {
        SCOPED_TRACE(status);
        log.lines.clear();
        auto answer = fakepbx::ScriptedAnswer::json(status, deep);
        if (status == 307) {
            answer.headers.emplace_back("Location", location);
        }
        server.script("GET", "/webapi/domain/settings", answer);
        EXPECT_EQ(send(request(HttpMethod::get, QStringLiteral("/domain/settings"))).status, status);
        EXPECT_TRUE(log.all().contains(QStringLiteral("(body not logged: nested deeper than 100 levels)")));
        EXPECT_FALSE(log.all().contains(QStringLiteral("[[")));
        if (status == 307) {
            EXPECT_TRUE(log.all().contains(QStringLiteral("Location: https://***@") + qs(target.endpoint())))
                << log.all().toStdString();
            expectNotLogged("redirect-pw");
            expectNotLogged("redirect-user");
        }
    }

    log.lines.clear();
    target.script("GET", "/webapi/domain/settings", fakepbx::ScriptedAnswer::json(200, deep));
    auto redirected = request(HttpMethod::get, QStringLiteral("/domain/settings"));
    redirected.baseUrl = qs(target.baseUrl());
    EXPECT_EQ(send(redirected).status, 200);
    EXPECT_TRUE(log.all().contains(QStringLiteral("(body not logged: nested deeper than 100 levels)")));
    EXPECT_FALSE(log.all().contains(QStringLiteral("[[")));
}

TEST(RestLoggingBodyTest, UserInfoOfEveryAddressIsMasked) {
    struct Case {
        const char* name;
        QString body;
        QStringList shown;
        QStringList hidden;
    };
    const QString cutAddress =
        QString(4080, QLatin1Char('x')) + QStringLiteral(" amqp://u:longsecretpassword@bus.example/");
    const Case cases[] = {
        {"broker address in JSON",
         QStringLiteral(R"({"s112":{"rabbitUrl":"amqp://bus-user:Pa55w0rd@127.0.0.1:5672/demo"}})"),
         {QStringLiteral("amqp://***@127.0.0.1:5672/demo")},
         {QStringLiteral("bus-user"), QStringLiteral("Pa55w0rd")}},
        {"password with @ and :",
         QStringLiteral(R"({"u":"amqp://u:p@ss:w@rd@bus.example/vh"})"),
         {QStringLiteral("amqp://***@bus.example/vh")},
         {QStringLiteral("p@ss"), QStringLiteral("w@rd")}},
        {"password with a quote",
         QStringLiteral(R"({"u":"https://u:pa\"ss@h.example/"})"),
         {QStringLiteral("https://***@h.example/")},
         {QStringLiteral("pa\\\"ss"), QStringLiteral("u:pa")}},
        {"plain text",
         QStringLiteral("moved to https://admin:hunter2@10.0.0.1/webapi, see https://x.example/p@th"),
         {QStringLiteral("https://***@10.0.0.1/webapi"), QStringLiteral("https://x.example/p@th")},
         {QStringLiteral("hunter2"), QStringLiteral("admin")}},
        {"address without user info",
         QStringLiteral(R"({"zendraUrl":"https://auth.example/x?u=a@b","mail":"a@b.example"})"),
         {QStringLiteral(R"("https://auth.example/x?u=a@b")"), QStringLiteral("a@b.example")},
         {}},
        {"broker password with slash, number sign and question mark",
         QStringLiteral(R"({"rabbitUrl":"amqp://u:pa/ss#w?rd@bus.example:5672/vh"})"),
         {QStringLiteral("amqp://***@bus.example:5672/vh")},
         {QStringLiteral("pa/ss"), QStringLiteral("w?rd")}},
        {"broker user and password without @host",
         QStringLiteral(R"({"rabbitUrl":"amqp://bus-user:Pa55w0rd/vh","other":"amqp://u:p:5672"})"),
         {QStringLiteral(R"("amqp://***/vh")"), QStringLiteral(R"("amqp://***")")},
         {QStringLiteral("bus-user"), QStringLiteral("Pa55w0rd"), QStringLiteral("u:p")}},
        {"host and port are no user information",
         QStringLiteral(R"({"a":"amqp://bus.example:5672/vh","b":"https://[::1]:8443/x"})"),
         {QStringLiteral("amqp://bus.example:5672/vh"), QStringLiteral("https://[::1]:8443/x")},
         {}},
        {"address across the cut",
         cutAddress,
         {QStringLiteral("amqp://***@")},
         {QStringLiteral("u:longsec")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString logged = RestLoggingInterceptor::loggableBody(c.body);
        for (const QString& text : c.shown) {
            EXPECT_TRUE(logged.contains(text)) << text.toStdString() << " not in " << logged.toStdString();
        }
        for (const QString& text : c.hidden) {
            EXPECT_FALSE(logged.contains(text)) << text.toStdString() << " in " << logged.toStdString();
        }
    }
    EXPECT_EQ(maskUrlUserInfo(QStringLiteral("Location: https://u:p@h.example:8443/webapi")),
              QStringLiteral("Location: https://***@h.example:8443/webapi"));
    EXPECT_EQ(maskUrlUserInfo(QStringLiteral("bad address amqp://u:s3cr3t (see https://h.example/a@b)")),
              QStringLiteral("bad address amqp://*** (see https://h.example/a@b)"));
}

TEST(RestLoggingBodyTest, DeeplyNestedJsonIsNotWalked) {
    std::string deepObjects;
    for (int i = 0; i < 101; ++i) {
        deepObjects += R"({"a":)";
    }
    deepObjects += R"("s3cr3t-in-depth")" + std::string(101, '}');
    const std::string atTheBound =
        std::string(99, '[') + R"({"password":"p1","n":"visible"})" + std::string(99, ']');
    struct Case {
        std::string text;
        bool logged;
    };
    const Case cases[] = {
        {std::string(30000, '[') + std::string(30000, ']'), false},
        {std::string(59000, '['), false},
        {deepObjects, false},
        {atTheBound, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        const QString logged = RestLoggingInterceptor::loggableBody(QString::fromStdString(c.text));
        if (c.logged) {
            EXPECT_TRUE(logged.contains(QStringLiteral("\"visible\""))) << logged.toStdString();
            EXPECT_FALSE(logged.contains(QStringLiteral("p1"))) << logged.toStdString();
        } else {
            EXPECT_EQ(logged, QStringLiteral("(body not logged: nested deeper than 100 levels)"));
        }
    }
}

TEST(RestLoggingBodyTest, OnlyTheStartOfALargeAnswerIsLoggedAndItsSecretsMasked) {
    QString users;
    for (int i = 0; i < 20000; ++i) {
        users += QStringLiteral(R"(%1{"name":"u%2","token":{"t":"hidden%2"},"url":"amqp://u:pw%2@h/"})")
                     .arg(i == 0 ? QString() : QStringLiteral(","))
                     .arg(i);
    }
    struct Case {
        const char* name;
        QString body;
    };
    // The second breaks off far behind the logged part, where its parse would have failed.
    const Case cases[] = {
        {"whole", QStringLiteral("[") + users + QStringLiteral("]")},
        {"not JSON at its end", QStringLiteral("[") + users + QStringLiteral(",{\"name\":")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString logged = RestLoggingInterceptor::loggableBody(c.body);
        EXPECT_TRUE(
            logged.startsWith(QStringLiteral(R"([{"name":"u0","token":"***","url":"amqp://***@h/"},)")))
            << logged.left(200).toStdString();
        EXPECT_TRUE(logged.endsWith(QStringLiteral("... (%1 characters in all)").arg(c.body.size())))
            << logged.right(200).toStdString();
        EXPECT_LE(logged.size(), 4096 + 40);
        EXPECT_FALSE(logged.contains(QStringLiteral("hidden"))) << logged.toStdString();
        EXPECT_FALSE(logged.contains(QStringLiteral(":pw"))) << logged.toStdString();
    }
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
