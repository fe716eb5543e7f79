/*
 * Checks a cookie jar first on its own, by storing raw Set-Cookie values and comparing the Cookie
 * header it builds for a URL, and then over the wire against a local fake server. In the wire
 * tests a request interceptor asks the jar for the header and the answers are fed back into the
 * jar, so the server's record of requests shows what was really sent. Headers are mostly compared
 * as whole strings, which also fixes the order of the cookies.
 */
#include "rest_test_support.h"

#include "platform/rest/cookie_jar.h"

using namespace platform;
using resttest::qs;

namespace {

const QUrl pbx(QStringLiteral("https://127.0.0.1:8443/webapi/auth"));

TEST(CookieJarTest, GivesCookiesOnlyToTheHostAndPathsThatSetThem) {
    CookieJar jar;
    // The third cookie names a domain that does not match the host that sets it. The cases below
    // expect the jar to keep it for the sending host alone and never to give it to example.org.
    jar.store(pbx, {"PBXSESSION=s1; Path=/; Secure; HttpOnly", "pbx_node=n1; Path=/webapi",
                    "wide=w; Domain=example.org; Path=/"});
    struct Case {
        const char* url;
        const char* header;
    };
    // The port plays no part, so 9443 still gets the session cookie, while /card/ lies outside
    // /webapi and loses pbx_node. Plain http loses the Secure cookie. A path matches only at a
    // slash: /webapix begins with /webapi but is not below it.
    const Case cases[] = {
        {"https://127.0.0.1:8443/webapi/domain/settings", "PBXSESSION=s1; pbx_node=n1; wide=w"},
        {"https://127.0.0.1:9443/card/", "PBXSESSION=s1; wide=w"},
        {"http://127.0.0.1:8443/webapi/auth", "pbx_node=n1; wide=w"},
        {"https://127.0.0.2:8443/webapi/auth", ""},
        {"https://localhost:8443/webapi/auth", ""},
        {"https://example.org/webapi/auth", ""},
        {"https://127.0.0.1:8443/webapix", "PBXSESSION=s1; wide=w"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jar.cookieHeader(QUrl(QString::fromLatin1(c.url))), QByteArray(c.header)) << c.url;
    }
}

TEST(CookieJarTest, ReplacesExpiresAndClears) {
    CookieJar jar;
    jar.store(pbx, {"a=1; Path=/", "b=2; Path=/"});
    // The same name and path replace the stored value, so a becomes 3, while Max-Age=0 deletes b
    // instead of storing "gone".
    jar.store(pbx, {"a=3; Path=/", "b=gone; Path=/; Max-Age=0"});
    EXPECT_EQ(jar.cookieHeader(pbx), QByteArray("a=3"));
    // Neither entry may be kept: the first has expired already and the second has no name and
    // value. The cookie stored earlier must survive both.
    jar.store(pbx, {"c=old; Path=/; Expires=Wed, 01 Jan 2020 00:00:00 GMT", "garbage"});
    EXPECT_EQ(jar.cookieHeader(pbx), QByteArray("a=3"));
    jar.clear();
    EXPECT_TRUE(jar.isEmpty());
    EXPECT_EQ(jar.cookieHeader(pbx), QByteArray());
}

// Sent back, such a byte would end the Cookie header or start another header line.
TEST(CookieJarTest, ValuesWithControlBytesAreDroppedWhole) {
    // The entry with a NUL byte passes its length, 10, because a plain literal would end at the
    // NUL. The \x01 literal is split in two because a, b and c are hex digits and would be read as
    // part of the escape. Control bytes count in the name, the value and the attributes alike.
    const QByteArray bad[] = {
        "sid=1\r\nX-Injected: yes",
        "sid=1\nother=2",
        "sid=1\rX-Injected: yes",
        QByteArray("sid=1\0evil", 10),
        "sid=\x01"
        "abc",
        "sid=abc\x7f",
        "s\x1bid=1",
        "sid=1; Path=/\r\nX-Injected: yes",
        "sid=\"a\tb\"",
    };
    for (const QByteArray& header : bad) {
        SCOPED_TRACE(header.toPercentEncoding().toStdString());
        CookieJar jar;
        jar.store(pbx, {"sid=good; Path=/", "keep=1; Path=/"});
        // The bad cookie must neither replace the good sid nor delete it, and must not stop the
        // cookie that follows it in the same call.
        jar.store(pbx, {header, "added=2; Path=/"});
        EXPECT_EQ(jar.cookieHeader(pbx), QByteArray("sid=good; keep=1; added=2"));
        for (const auto& [name, value] : jar.cookiesFor(pbx)) {
            for (const char c : name + value) {
                // Compared as unsigned, because where char is signed a byte above 0x7f would be
                // negative and fail the check.
                EXPECT_GE(static_cast<unsigned char>(c), 0x20);
            }
        }
    }
}

class CookieJarWireTest : public resttest::RestFixture {};

TEST_F(CookieJarWireTest, ACookieWithAControlByteFromTheServerIsNeverSentBack) {
    CookieJar jar;
    client->addRequestInterceptor([&](RestRequest r) {
        const QByteArray cookie = jar.cookieHeader(r.url());
        // With nothing to send, the header is left out altogether and not sent empty.
        if (!cookie.isEmpty()) {
            r.headers.set("Cookie", cookie);
        }
        return r;
    });
    fakepbx::ScriptedAnswer answer = fakepbx::ScriptedAnswer::json(200, "{}");
    answer.headers = {{"Set-Cookie", "sid=ok; Path=/"},
                      {"Set-Cookie", "bad=x\x01y; Path=/"},
                      {"Set-Cookie", "worse=\x7f; Path=/"}};
    server.script("GET", "/webapi/auth", answer);
    const RestResponse first = send(request(HttpMethod::get, QStringLiteral("/auth")));
    // These two checks make sure the bytes got through the HTTP layer. Otherwise the test could
    // pass without the jar having dropped anything.
    ASSERT_EQ(first.setCookies().size(), 3) << "the control bytes reach the client";
    ASSERT_TRUE(first.setCookies()[1].contains('\x01'));
    jar.storeFrom(first);

    send(request(HttpMethod::get, QStringLiteral("/domain/settings")));
    const auto later = server.requests("GET", "/webapi/domain/settings");
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].header("Cookie").value_or(""), "sid=ok");
}

TEST_F(CookieJarWireTest, CookiesFromASignInGoBackToThatServerOnly) {
    fakepbx::FakePbxOptions other;
    other.host = "127.0.0.2";
    // Sharing the certificates lets the client trust both servers, so the request to the second
    // one succeeds and leaves a record to look at.
    other.certificates = server.certificates();
    fakepbx::FakePbxServer second(other);
    CookieJar jar;
    client->addRequestInterceptor([&](RestRequest r) {
        const QByteArray cookie = jar.cookieHeader(r.url());
        if (!cookie.isEmpty()) {
            r.headers.set("Cookie", cookie);
        }
        return r;
    });
    // Runs for each answer, so the cookies of the sign-in are in the jar before the next request
    // is built.
    client->addResponseInterceptor([&](RestResponse r) {
        jar.storeFrom(r);
        return r;
    });

    auto signIn = request(HttpMethod::post, QStringLiteral("/auth"));
    signIn.body = RestFormBody{{{QStringLiteral("username"), QStringLiteral("demo")},
                                {QStringLiteral("password"), qs(server.password())},
                                {QStringLiteral("domain"), QStringLiteral("demo.vats.test")}}};
    const RestResponse answer = send(signIn);
    ASSERT_EQ(answer.status, 200);
    ASSERT_EQ(answer.setCookies().size(), 2);

    send(request(HttpMethod::get, QStringLiteral("/auth")));
    auto elsewhere = request(HttpMethod::get, QStringLiteral("/auth"));
    elsewhere.baseUrl = qs(second.baseUrl());
    send(elsewhere);

    const auto check = server.requests("GET", "/webapi/auth");
    ASSERT_EQ(check.size(), 1u);
    const std::string cookie = check[0].header("Cookie").value_or("");
    // rfind with position 0 tests for a prefix; the session value itself is not known to the test.
    EXPECT_EQ(cookie.rfind("PBXSESSION=", 0), 0u) << cookie;
    EXPECT_NE(cookie.find("; pbx_node=node-1"), std::string::npos) << cookie;
    EXPECT_FALSE(second.requests()[0].header("Cookie").has_value());
}

} // namespace
