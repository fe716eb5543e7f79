/*
 * Runs the REST client against a local fake server and checks both ends: what the server recorded,
 * such as the raw query, form, headers and number of requests, and what the caller got, either an
 * answer or a RestError with its kind. Most tests send through the fixture's client, while those
 * about trust or repeated rounds build their own. Scripted answers let the server delay, redirect
 * or fail on demand. A request passes the request interceptors, then the wire, then on a 401 the
 * authenticator, and its final answer passes the response interceptors.
 */
#include "rest_test_support.h"

#include "platform/rest/rest_error.h"

#include <QTest>
#include <nlohmann/json.hpp>

using namespace platform;
using resttest::qs;
using resttest::run;

namespace {

class RestClientTest : public resttest::RestFixture {};

struct EncodingCase {
    const char* value;
    const char* encoded; // as it must appear on the wire
};

TEST_F(RestClientTest, QueryKeepsOrderLeavesOutEmptyValuesAndPercentEncodes) {
    // A plus must be escaped because form-style decoders read a bare one as a space, and a space
    // is sent as %20. Cyrillic goes out as UTF-8 bytes: Ё is D0 81 and ж is D0 B6. Dashes and
    // digits stay as they are.
    const EncodingCase cases[] = {
        {"a+b", "a%2Bb"},
        {"two words", "two%20words"},
        {"Ёж", "%D0%81%D0%B6"},
        {"&=?#%", "%26%3D%3F%23%25"},
        {"2024-01-01", "2024-01-01"},
    };
    signInDemo();
    for (const auto& c : cases) {
        // Drops what earlier cases recorded, so each round can expect exactly one request at index
        // 0.
        server.clearRequests();
        auto r = request(HttpMethod::get, QStringLiteral("/user/57/call_history"));
        // In a query both an absent value and an empty one are left out, unlike in a form body,
        // where empty fields are kept.
        r.query = {{QStringLiteral("direction"), QStringLiteral("1")},
                   {QStringLiteral("search"), QString::fromUtf8(c.value)},
                   {QStringLiteral("status"), std::nullopt},
                   {QStringLiteral("empty"), QString()},
                   {QStringLiteral("offset"), QStringLiteral("0")},
                   {QStringLiteral("pageSize"), QStringLiteral("10")}};
        EXPECT_EQ(send(r).status, 200) << c.value;
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].queryNames(),
                  (std::vector<std::string>{"direction", "search", "offset", "pageSize"}));
        // Checked both decoded and raw: the decoded value alone would not show whether a space
        // went out as %20 or as a plus.
        EXPECT_EQ(seen[0].queryValue("search"), std::string(c.value));
        EXPECT_NE(seen[0].rawQuery.find(std::string("search=") + c.encoded), std::string::npos)
            << seen[0].rawQuery;
    }
}

TEST_F(RestClientTest, PathTextIsEncodedAsOneLiteralPath) {
    signInDemo();
    send(request(HttpMethod::get, QStringLiteral("/user/57/call_history/запись 1+2/record")));
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    // The path is handed over as plain text, so the plus must come back as a plus and the space as
    // a space. In the raw target the first Cyrillic letter, з, shows as D0 B7.
    EXPECT_EQ(seen[0].path, "/webapi/user/57/call_history/запись 1+2/record");
    EXPECT_EQ(seen[0].rawTarget.rfind("/webapi/user/57/call_history/%D0%B7", 0), 0u) << seen[0].rawTarget;
}

TEST_F(RestClientTest, FormBodyLeavesOutAbsentFieldsAndKeepsEmptyOnes) {
    auto r = request(HttpMethod::post, QStringLiteral("/auth"));
    r.sensitive = true;
    r.body = RestFormBody{{{QStringLiteral("username"), QStringLiteral("demo")},
                           {QStringLiteral("password"), qs(server.password())},
                           {QStringLiteral("domain"), QStringLiteral("demo.vats.test")},
                           {QStringLiteral("captcha"), std::nullopt},
                           {QStringLiteral("fingerprint"), QString()}}};
    EXPECT_EQ(send(r).status, 200);
    const auto seen = server.requests("POST", "/webapi/auth");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].formNames(),
              (std::vector<std::string>{"username", "password", "domain", "fingerprint"}));
    EXPECT_EQ(seen[0].formValue("fingerprint"), std::string());
    EXPECT_EQ(seen[0].header("Content-Type"), std::string("application/x-www-form-urlencoded"));

    // Reserved characters and Cyrillic survive the form encoding.
    server.clearRequests();
    // Only the recorded form matters here. The other sign-in fields are missing, so the status is
    // not checked.
    r.body = RestFormBody{{{QStringLiteral("username"), QStringLiteral("p+ss wörd&=Ёж")}}};
    send(r);
    EXPECT_EQ(server.requests()[0].formValue("username"), std::string("p+ss wörd&=Ёж"));
}

TEST_F(RestClientTest, JsonBodyIsSentWithEveryKeyInOrder) {
    auto r = request(HttpMethod::post, QString());
    // This path lies outside /webapi, so the request starts from the server's origin instead of
    // the usual base URL.
    r.baseUrl = qs(server.origin());
    r.path = QStringLiteral("/auth/token");
    // Null fields must be sent as null and not left out. The ordered type keeps the keys as
    // written here, where plain json would sort them, and the body is compared byte for byte
    // below.
    nlohmann::ordered_json body = {
        {"grantType", "domain_credentials"}, {"client_id", nullptr},     {"username", "petrova"},
        {"password", server.password()},     {"client_secret", nullptr}, {"domain", "demo.vats.test"},
        {"refresh_token", nullptr}};
    r.body = RestJsonBody{body};
    EXPECT_EQ(send(r).status, 200);
    const auto seen = server.requests("POST", "/auth/token");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, body.dump());
    EXPECT_EQ(seen[0].header("Content-Type"), std::string("application/json"));
}

TEST_F(RestClientTest, RedirectReachesTheCallerWithItsLocation) {
    fakepbx::FakePbxOptions other;
    other.host = "127.0.0.2";
    // With the same certificates on both servers, the client that trusts the first can also
    // complete a handshake with the second.
    other.certificates = server.certificates();
    fakepbx::FakePbxServer second(other);
    server.script("POST", "/webapi/auth", fakepbx::ScriptedAnswer::redirect(second.baseUrl() + "/auth"));

    auto r = request(HttpMethod::post, QStringLiteral("/auth"));
    r.body = RestFormBody{{{QStringLiteral("username"), QStringLiteral("demo")}}};
    const RestResponse answer = send(r);
    // Arrives as an ordinary answer, not as an exception, so that the caller decides whether its
    // form may go to another host.
    EXPECT_EQ(answer.status, 307);
    ASSERT_TRUE(answer.location().has_value());
    EXPECT_EQ(answer.location()->host(), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(answer.location()->port(), second.port());
    EXPECT_EQ(second.requestCount(), 0u) << "the client must not follow redirects by itself";

    // The caller moves on to the new host, which the same authority vouches for.
    r.baseUrl = qs(second.baseUrl());
    r.body = RestFormBody{{{QStringLiteral("username"), QStringLiteral("demo")},
                           {QStringLiteral("password"), qs(second.password())},
                           {QStringLiteral("domain"), QStringLiteral("demo.vats.test")}}};
    EXPECT_EQ(send(r).status, 200);
    EXPECT_EQ(second.requests("POST", "/webapi/auth").size(), 1u);
}

enum class Refresh { fixesToken, keepsRevokedToken, declines };

// One way for the authenticator to behave, with the status the caller must see and the number of
// requests the server must have received.
struct AuthenticatorCase {
    Refresh refresh;
    int finalStatus;
    std::size_t requestsOnWire;
};

TEST_F(RestClientTest, UnauthorizedAsksTheAuthenticatorOnceAndResendsOnce) {
    // A new token costs two requests, the refused one and the successful one. A token that is
    // still revoked also costs two and ends in 401, because there is no third attempt. Declining
    // leaves just the first request, whose 401 goes to the caller.
    const AuthenticatorCase cases[] = {
        {Refresh::fixesToken, 200, 2},
        {Refresh::keepsRevokedToken, 401, 2},
        {Refresh::declines, 401, 1},
    };
    for (const auto& c : cases) {
        // Interceptors add up on a client, and the lambdas below refer to variables of this round,
        // so each round starts with a new one.
        client = std::make_unique<RestClient>(log, server.caCertificate());
        server.clearRequests();
        const std::string revoked = signInDemo();
        // The token is revoked after the sign-in but still attached to the request, which makes
        // the first answer a 401.
        server.revokeToken(revoked);
        int asked = 0;
        int seenByResponseChain = 0;
        // A coroutine: the two parameters are copied into its frame, but the captures live in the
        // lambda object, which the client must keep for as long as the call runs.
        client->setAuthenticator(
            [&, c](RestRequest sent, RestResponse answer) -> QCoro::Task<std::optional<RestRequest>> {
                ++asked;
                EXPECT_EQ(answer.status, 401);
                EXPECT_EQ(sent.headers.value("Authorization"),
                          QByteArray("Bearer ") + QByteArray::fromStdString(revoked));
                if (c.refresh == Refresh::declines) {
                    co_return std::nullopt;
                }
                if (c.refresh == Refresh::fixesToken) {
                    token = server.issueTokens("demo").token;
                }
                // Returned with its old Authorization header still in place. The resend passes the
                // request interceptors again, and these put in the current token.
                co_return sent;
            });
        client->addResponseInterceptor([&](RestResponse r) {
            ++seenByResponseChain;
            return r;
        });

        const RestResponse answer = send(request(HttpMethod::get, QStringLiteral("/user/57/settings")));
        EXPECT_EQ(answer.status, c.finalStatus);
        // Also once when the resent request gets a 401 of its own; asking again would loop for as
        // long as the token stays bad.
        EXPECT_EQ(asked, 1);
        // The response interceptors see only the final answer; the first 401 goes to the
        // authenticator without passing them.
        EXPECT_EQ(seenByResponseChain, 1);
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), c.requestsOnWire);
        if (c.refresh == Refresh::fixesToken) {
            EXPECT_EQ(seen[1].header("Authorization"), "Bearer " + token)
                << "interceptors run again on the resend";
        }
    }
}

TEST_F(RestClientTest, SlowAnswerTimesOutAndTheClientStaysUsable) {
    signInDemo();
    // Far below the scripted delay of 10 seconds, so the timeout is what ends the request.
    client->setTimeout(std::chrono::milliseconds(300));
    server.script("GET", "/webapi/domain/settings",
                  fakepbx::ScriptedAnswer::delayed(std::chrono::seconds(10)));
    try {
        send(request(HttpMethod::get, QStringLiteral("/domain/settings")));
        FAIL() << "a slow answer must time out";
    } catch (const RestError& e) {
        EXPECT_EQ(e.kind(), RestErrorKind::timeout);
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("/webapi/domain/settings")))
            << e.what();
    }
    // The scripted answer was used up by the first request, so this one gets the normal answer and
    // must fit within the same short timeout.
    EXPECT_EQ(send(request(HttpMethod::get, QStringLiteral("/domain/settings"))).status, 200);
}

TEST_F(RestClientTest, ClosingTheClientEndsItsRunningRequests) {
    signInDemo();
    server.script("GET", "/webapi/domain/settings",
                  fakepbx::ScriptedAnswer::delayed(std::chrono::seconds(10)));
    // A QCoro task starts running when it is created, so the request can reach the server before
    // anything awaits it.
    auto pending = client->send(request(HttpMethod::get, QStringLiteral("/domain/settings")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.requestCount() >= 1; }, 10000));
    // Queued so that it runs inside the event loop while run is already waiting. Resetting the
    // client directly would end the request before anyone waited for it.
    QTimer::singleShot(0, [this] { client.reset(); });
    try {
        run(std::move(pending));
        FAIL() << "the request must end with the client";
    } catch (const RestError& e) {
        EXPECT_EQ(e.kind(), RestErrorKind::cancelled);
    }
}

TEST_F(RestClientTest, CertificateOfAnUntrustedAuthorityIsRefused) {
    const auto stranger = fakepbx::TestCertificates::create("Some Other CA");
    // No extra CA at all, and one that did not sign the server's certificate: adding some
    // authority must not open the door to every server.
    std::optional<QSslCertificate> trusts[] = {std::nullopt, stranger->caCertificate()};
    for (const auto& trust : trusts) {
        RestClient untrusting(log, trust);
        try {
            run(untrusting.send(request(HttpMethod::get, QStringLiteral("/auth"))));
            FAIL() << "the handshake must fail";
        } catch (const RestError& e) {
            EXPECT_EQ(e.kind(), RestErrorKind::tls) << e.what();
        }
    }
    // The handshake fails before any HTTP is sent, so the server must not have seen a request.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(RestClientTest, NoUsableBaseUrlFailsBeforeSending) {
    // In turn: nothing, text without a scheme, a scheme that is not HTTP, and a scheme without a
    // host.
    for (const char* base : {"", "not a url", "ftp://127.0.0.1/webapi", "https://"}) {
        auto r = request(HttpMethod::get, QStringLiteral("/auth"));
        r.baseUrl = QString::fromLatin1(base);
        try {
            send(r);
            FAIL() << base;
        } catch (const RestError& e) {
            EXPECT_EQ(e.kind(), RestErrorKind::invalidRequest) << base;
        }
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(RestClientTest, InterceptorsRunInOrderAndMayChangeRequestAndAnswer) {
    std::vector<std::string> order;
    client->addRequestInterceptor([&](RestRequest r) {
        order.push_back("request base");
        // The base URL may be filled in this late, so the check for a usable one has to come after
        // the request interceptors.
        r.baseUrl = qs(server.baseUrl()); // requests start without a host
        r.headers.add("X-Trace", "a");
        return r;
    });
    client->addRequestInterceptor([&](RestRequest r) {
        order.push_back("request credentials");
        r.headers.add("X-Trace", "b");
        return r;
    });
    client->addResponseInterceptor([&](RestResponse r) {
        order.push_back("response log");
        return r;
    });
    client->addResponseInterceptor([&](RestResponse r) {
        order.push_back("response check");
        // Changes only a 200, so the 299 below proves both that the server accepted the request
        // and that the caller gets the altered answer.
        r.status = r.status == 200 ? 299 : r.status;
        return r;
    });
    RestRequest r;
    r.path = QStringLiteral("/auth");
    EXPECT_EQ(send(r).status, 299);
    EXPECT_EQ(order, (std::vector<std::string>{"request base", "request credentials", "response log",
                                               "response check"}));
    // Both interceptors add the same header without replacing it; the joined value shows that the
    // first one ran first.
    EXPECT_EQ(server.requests()[0].header("X-Trace"), std::string("a, b"));

    // Added last, so the earlier interceptors still run. Its exception must reach the sender with
    // its own type and not turned into a RestError.
    client->addResponseInterceptor(
        [](RestResponse) -> RestResponse { throw std::logic_error("refused by check"); });
    EXPECT_THROW(send(r), std::logic_error);
}

TEST_F(RestClientTest, AnswersKeepStatusHeadersEverySetCookieAndRawBody) {
    // An error status with a body is still an answer: send returns it and does not throw.
    fakepbx::ScriptedAnswer scripted = fakepbx::ScriptedAnswer::json(422, R"({"errors":{"x":"y"}})");
    // The two Set-Cookie headers must stay separate entries, because a cookie's own attributes may
    // contain commas and a joined value could not be split reliably.
    scripted.headers = {{"Set-Cookie", "a=1; Path=/"}, {"Set-Cookie", "b=2; Path=/"}, {"X-Extra", "yes"}};
    server.script("GET", "/webapi/domain/contacts", scripted);
    const RestResponse answer = send(request(HttpMethod::get, QStringLiteral("/domain/contacts")));
    EXPECT_EQ(answer.status, 422);
    EXPECT_EQ(answer.setCookies(), (QList<QByteArray>{"a=1; Path=/", "b=2; Path=/"}));
    EXPECT_EQ(answer.headers.value("x-extra"), QByteArray("yes"));
    EXPECT_EQ(answer.body, QByteArray(R"({"errors":{"x":"y"}})"));
    // The body is plain ASCII here, so reading it as Latin-1 gives the same text as UTF-8 would.
    EXPECT_EQ(answer.text, QString::fromLatin1(answer.body));

    // Cookies are the caller's business: the client neither keeps nor sends them.
    send(request(HttpMethod::get, QStringLiteral("/domain/contacts")));
    EXPECT_FALSE(server.requests().back().header("Cookie").has_value());
}

} // namespace
