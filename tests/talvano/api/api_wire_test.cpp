/*
 * Drives talvano::Api against a fake PBX server and checks both ends: what the server recorded of
 * each request, and what the client returned, threw or logged. Most tests call signIn() first,
 * because the session it stores supplies the user id in the paths and the bearer, and then
 * clearRequests(), so that requests()[0] is the call under test. Failures are compared by kind
 * name through outcomeOf(). The fixture searches the log for secrets at tear-down, so a test that
 * gets tokens other than through signIn() adds them to `minted`.
 */
#include "api_test_fixture.h"

using namespace apitest;
using namespace talvano;
using fakepbx::ScriptedAnswer;

namespace {

class ApiWireTest : public ApiFixture {};

TEST_F(ApiWireTest, SignInSendsTheFormWithoutCaptchaOrCredentialsHeaders) {
    signIn();
    const auto seen = server.requests("POST", "/webapi/auth");
    ASSERT_EQ(seen.size(), 1u);
    // Comparing vectors checks the order of the fields as well as their names. The captcha is
    // absent altogether because signIn() passes std::nullopt for it, while the fingerprint is sent
    // even when empty.
    EXPECT_EQ(seen[0].formNames(),
              (std::vector<std::string>{"username", "password", "domain", "fingerprint"}));
    EXPECT_EQ(seen[0].formValue("fingerprint"), std::string());
    EXPECT_EQ(seen[0].header("Content-Type"), std::string("application/x-www-form-urlencoded"));
    EXPECT_FALSE(seen[0].header("Authorization")) << "no bearer before sign-in";
    EXPECT_FALSE(seen[0].header("Cookie"));
    EXPECT_TRUE(seen[0].header("User-Agent"));
    // 57 is the id of "demo", the default login of signIn(); the user paths and the call history
    // in the tests below rely on the same number.
    EXPECT_EQ(api().userId(), 57);
    EXPECT_TRUE(log.contains(QStringLiteral("ApiExecutor 'auth firstEntry true': Request initiated")));

    // A captcha answer goes with the form.
    server.clearRequests();
    (void)run(api().auth(qs(server.data().domainName), QStringLiteral("ivanov"), qs(server.password()),
                         QString(), QStringLiteral("12345"), false));
    EXPECT_EQ(server.requests()[0].formValue("captcha"), std::string("12345"));
}

// One row of the endpoint table. `call` yields a Task<bool> whatever the endpoint returns, so that
// calls with different result types fit in one array.
struct PathCase {
    const char* what;
    std::function<QCoro::Task<bool>(Api&)> call;
    const char* method;
    // Null stands for the record path, which depends on an id that is looked up at run time.
    const char* path;
    // In the order they are sent, because the whole vector is compared.
    std::vector<std::string> queryNames;
};

// Drops the result of a task and keeps only the fact that it finished. An exception passes through
// co_await to the caller, so a failed request ends the test with that exception and never yields
// false. The task is taken by value, so it lives in the coroutine frame while it is awaited.
template <class T> QCoro::Task<bool> done(QCoro::Task<T> task) {
    co_await std::move(task);
    co_return true;
}

TEST_F(ApiWireTest, EveryEndpointGoesToItsPathWithTheBearerAndTheCookies) {
    signIn();
    // Takes the first call of user 57 whose "record" is an object; entries without one are
    // skipped, as they have no id to ask for.
    const std::string record = [&] {
        const auto data = server.data();
        for (const auto& entry : data.callHistory.at(57)) {
            if (entry["record"].is_object()) {
                return entry["record"]["id"].get<std::string>();
            }
        }
        return std::string();
    }();
    // Checked here and not in the lambda, because ASSERT_* returns without a value and the lambda
    // has to return a string.
    ASSERT_FALSE(record.empty());
    const PathCase cases[] = {
        {"checkAuth", [](Api& a) { return done(a.checkAuth()); }, "GET", "/webapi/auth", {}},
        {"domainContacts",
         [](Api& a) { return done(a.domainContacts()); },
         "GET",
         "/webapi/domain/contacts",
         {}},
        {"domainUserContacts",
         [](Api& a) { return done(a.domainUserContacts()); },
         "GET",
         "/webapi/domain/contacts/users",
         {"domain"}},
        {"personalContacts",
         [](Api& a) { return done(a.personalContacts()); },
         "GET",
         "/webapi/user/57/contacts",
         {}},
        {"userSettings",
         [](Api& a) { return done(a.userSettings()); },
         "GET",
         "/webapi/user/57/settings",
         {}},
        {"userHistory",
         [](Api& a) {
             // The empty search text leaves "search" out of the query, which is why it is missing
             // from the names below.
             return done(a.userHistory(QStringLiteral("2024-01-31"), QStringLiteral("2024-01-01"),
                                       pbxrest::UserIdCallHistoryGetDirection::value_1, 0, QString()));
         },
         "GET",
         "/webapi/user/57/call_history",
         {"direction", "dateStart", "dateEnd", "offset", "pageSize"}},
        {"getRecordData",
         [record](Api& a) { return done(a.getRecordData(qs(record))); },
         "GET",
         nullptr,
         {"format"}},
        {"getUrl",
         [](Api& a) { return done(a.getUrl()); },
         "GET",
         "/webapi/domain/tools/iframe_url",
         {"tool"}},
    };
    const std::string recordPath = "/webapi/user/57/call_history/" + record + "/record";
    for (const auto& c : cases) {
        // Cleared in each round, so that a size of 1 proves that the call made exactly one
        // request.
        server.clearRequests();
        EXPECT_TRUE(run(c.call(api()))) << c.what;
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), 1u) << c.what;
        EXPECT_EQ(seen[0].method, c.method) << c.what;
        EXPECT_EQ(seen[0].path, c.path ? std::string(c.path) : recordPath) << c.what;
        EXPECT_EQ(seen[0].queryNames(), c.queryNames) << c.what;
        EXPECT_EQ(seen[0].header("Authorization"), "Bearer " + session()->token->toStdString()) << c.what;
        const std::string cookie = seen[0].header("Cookie").value_or("");
        EXPECT_NE(cookie.find("PBXSESSION="), std::string::npos) << c.what;
        EXPECT_NE(cookie.find("pbx_node=node-1"), std::string::npos) << c.what;
    }
    // The loop clears the server's requests but not the log, so this covers the lines of all the
    // cases together. The Cyrillic text checked next comes from an answer body and shows that
    // bodies do get logged, so the absence here means something.
    EXPECT_FALSE(log.contains(QStringLiteral("mimeType"))) << "call records are not logged";
    EXPECT_TRUE(log.contains(QStringLiteral("Отдел"))) << "other answers are";
}

TEST_F(ApiWireTest, QueriesKeepTheirOrderAndEncodePlusAndCyrillic) {
    signIn();
    server.clearRequests();
    const auto page = run(api().userHistory(QStringLiteral("2024-01-31"), QStringLiteral("2024-01-01"),
                                            pbxrest::UserIdCallHistoryGetDirection::value_1, 0, QString()));
    // The end date is the first argument: 2024-01-31 followed by 2024-01-01 gives
    // dateStart=2024-01-01 and dateEnd=2024-01-31. The page size is not an argument of the call;
    // the Api adds it.
    EXPECT_EQ(server.requests()[0].rawQuery,
              "direction=1&dateStart=2024-01-01&dateEnd=2024-01-31&offset=0&pageSize=10");
    (void)page;

    server.clearRequests();
    (void)run(api().userHistory(QString(), QString(), pbxrest::UserIdCallHistoryGetDirection::value_3, 20,
                                QStringLiteral("+7 Ёж")));
    const auto seen = server.requests()[0];
    // Empty dates leave out dateStart and dateEnd, and the search text goes between direction and
    // offset. "+" must become %2B, since form-style decoding reads a bare plus as a space; the
    // space becomes %20, and the Cyrillic letters go as UTF-8 bytes, Ё as D0 81 and ж as D0 B6.
    EXPECT_EQ(seen.rawQuery, "direction=3&search=%2B7%20%D0%81%D0%B6&offset=20&pageSize=10");
    EXPECT_EQ(seen.queryValue("search"), std::string("+7 Ёж"));

    server.clearRequests();
    (void)run(api().domainUserContacts());
    EXPECT_EQ(server.requests()[0].queryValue("domain"), server.data().domainName);
    server.clearRequests();
    (void)run(api().getUrl());
    EXPECT_EQ(server.requests()[0].rawQuery, "tool=user_web_cab");
}

TEST_F(ApiWireTest, AnswersDecodeIntoTheirRecords) {
    signIn();
    const auto user = run(api().userSettings());
    EXPECT_EQ(user.pin, QStringLiteral("101"));
    EXPECT_FALSE(log.contains(QStringLiteral("sendAccountData"))) << "user settings answers are not logged";
    const auto groups = run(api().domainUserContacts());
    ASSERT_FALSE(groups.empty());
    EXPECT_FALSE(groups[0].users.isEmpty());
    const auto url = run(api().getUrl());
    EXPECT_TRUE(url.contains("url"));
    const auto history = run(api().userHistory(
        QString(), QString(), pbxrest::UserIdCallHistoryGetDirection::value_0, 0, QString()));
    EXPECT_GT(history.totalCount, 0.0);
    // `data` is a single page, so it is bounded by the page size of 10, while totalCount is not.
    EXPECT_LE(history.data.size(), 10);
}

// Without a session there is no user id to put into the path, so these calls fail on the client's
// side. The request count at the end proves that none of the four reached the server.
TEST_F(ApiWireTest, UserPathsBeforeSignInFailWithoutAnyRequest) {
    EXPECT_EQ(outcomeOf(api().personalContacts()), "RequestInternalError");
    EXPECT_EQ(outcomeOf(api().userSettings()), "RequestInternalError");
    EXPECT_EQ(outcomeOf(api().getRecordData(QStringLiteral("rec-1"))), "RequestInternalError");
    EXPECT_EQ(outcomeOf(api().userHistory(QString(), QString(),
                                          pbxrest::UserIdCallHistoryGetDirection::value_0, 0, QString())),
              "RequestInternalError");
    EXPECT_EQ(server.requestCount(), 0u);
}

// Unlike the user paths, this request is still sent when signed out; its domain is then the name
// that Domain::signedOut() holds.
TEST_F(ApiWireTest, SignedOutDomainUserRequestSendsThePlaceholderDomain) {
    server.script("GET", "/webapi/domain/contacts/users", ScriptedAnswer::json(200, "[]"));
    EXPECT_TRUE(run(api().domainUserContacts()).empty());
    EXPECT_EQ(server.requests()[0].queryValue("domain"), std::string("???"));
}

TEST_F(ApiWireTest, SignOutClearsBearerAndCookies) {
    signIn();
    signOut();
    const auto deleted = server.requests("DELETE", "/webapi/auth");
    ASSERT_EQ(deleted.size(), 1u);
    // signOut() runs the logout request before it drops the session, so the DELETE still carries
    // the bearer. In the reverse order there would be no token left to send.
    EXPECT_TRUE(deleted[0].header("Authorization"));
    server.clearRequests();
    (void)run(api().checkAuth());
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].header("Authorization"));
    EXPECT_FALSE(seen[0].header("Cookie")) << "the next user gets none of the last session's cookies";
    EXPECT_FALSE(tokens().vatsApiToken);
}

// One way for a session to follow that of "demo", and whether the cookies of "demo" should outlive
// the change.
struct CookieOwnerCase {
    const char* what;
    std::string nextLogin;
    bool throughSignIn; // else the session record is set as a hand-over would
    bool keepsOld;
};

TEST_F(ApiWireTest, CookiesEndWhenTheSessionTurnsToAnotherUser) {
    const CookieOwnerCase cases[] = {
        {"signing in as another user", "ivanov", true, false},
        {"a session record of another user", "ivanov", false, false},
        {"signing in again as the same user", "demo", true, true},
    };
    for (const auto& c : cases) {
        // A new container per case gives a new Api, so no cookie is left over from the case
        // before. The server stays the same throughout.
        makeContainer();
        signIn("demo");
        // Plants a cookie that only this scripted answer sets, so finding it later proves that the
        // old session's cookies were kept. PBXSESSION would not do as a marker, because a new
        // sign-in sets it again.
        ScriptedAnswer marked = ScriptedAnswer::json(200, "{}");
        marked.headers.emplace_back("Set-Cookie", "demo_only=d3m0-0nly-c00kie; Path=/");
        server.script("GET", "/webapi/auth", marked);
        (void)run(api().checkAuth());
        if (c.throughSignIn) {
            signIn(c.nextLogin);
        } else {
            // The tokens come straight from the server object, so the user changes without any
            // sign-in request. They are added to `minted` because signIn() is not there to do it.
            const auto issued = server.issueTokens(c.nextLogin);
            minted.push_back(issued.token);
            minted.push_back(issued.refreshToken);
            container->notifier(authorizationDataProvider)
                .setState(std::make_shared<AuthorizationData>(
                    AuthorizationData::fromSignIn(qs(issued.token), qs(issued.refreshToken), QString())));
        }
        server.clearRequests();
        (void)run(api().checkAuth());
        const std::string cookie = server.requests()[0].header("Cookie").value_or("");
        // Both sides are booleans: the marker must be present exactly when the case expects it,
        // which is only for "demo" followed by "demo".
        EXPECT_EQ(cookie.find("demo_only=d3m0-0nly-c00kie") != std::string::npos, c.keepsOld)
            << c.what << ": " << cookie;
        // A handed-over session makes no sign-in request, so there is no new PBXSESSION to expect
        // in that case.
        if (c.throughSignIn) {
            EXPECT_NE(cookie.find("PBXSESSION="), std::string::npos) << c.what << ": the new sign-in's own";
        }
    }
}

struct RecordIdCase {
    const char* id;
    const char* segment; // as sent; none: refused before sending
};

// Characters that would end or split the segment are percent-encoded, so an id cannot change the
// path or the query. Encoding does not help with "." and "..", because dots are left as they are
// and URL normalisation removes such segments: call_history/../record would become just record.
// These ids, and the empty one, are therefore refused.
TEST_F(ApiWireTest, RecordIdIsSentAsOnePathSegment) {
    signIn();
    const RecordIdCase cases[] = {
        {"a/../../settings", "a%2F..%2F..%2Fsettings"},
        {"x?format=binary", "x%3Fformat%3Dbinary"},
        {"x#y", "x%23y"},
        {"запись 1", "%D0%B7%D0%B0%D0%BF%D0%B8%D1%81%D1%8C%201"},
        {"..", nullptr},
        {".", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        server.clearRequests();
        const auto outcome = outcomeOf(api().getRecordData(QString::fromUtf8(c.id)));
        if (!c.segment) {
            EXPECT_EQ(outcome, "RequestInternalError") << c.id;
            EXPECT_EQ(server.requestCount(), 0u) << c.id;
            continue;
        }
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), 1u) << c.id;
        // Compares the raw target, because a decoded path would look the same whether or not the
        // slashes had been encoded.
        EXPECT_EQ(seen[0].rawTarget,
                  std::string("/webapi/user/57/call_history/") + c.segment + "/record?format=json")
            << c.id;
        // If the "?" of "x?format=binary" went out unencoded, the query would start inside the id.
        EXPECT_EQ(seen[0].queryNames(), std::vector<std::string>{"format"}) << c.id;
    }
}

TEST_F(ApiWireTest, LogLinesKeepTheirFixedForm) {
    signIn();
    // Drops the lines of the sign-in, so that the searches below find only those of this call.
    log.clear();
    (void)run(api().userHistory(QStringLiteral("2024-01-31"), QStringLiteral("2024-01-01"),
                                pbxrest::UserIdCallHistoryGetDirection::value_1, 0, QString()));
    const QString url = qs(server.baseUrl()) +
                        QStringLiteral("/user/57/call_history?direction=1&dateStart=2024-01-01&dateEnd="
                                       "2024-01-31&offset=0&pageSize=10");
    // indexOf() on a string list matches whole lines, so this checks the exact text and not just a
    // part of it.
    const auto request = log.lines.indexOf(QStringLiteral("--> GET ") + url);
    ASSERT_GE(request, 0) << log.all().toStdString();
    const auto requestEnd = log.lines.indexOf(QStringLiteral("--> END GET"), request);
    const auto answer = log.lines.indexOf(QStringLiteral("<-- 200 ") + url);
    ASSERT_GT(requestEnd, request);
    ASSERT_GT(answer, requestEnd) << log.all().toStdString();
    // The answer's closing line starts with the same words as the request's and differs by the
    // byte count in brackets. Searching with the bracket included skips the request's line.
    const auto answerEnd = log.lineStartingWith(QStringLiteral("--> END GET ("));
    ASSERT_GT(answerEnd, answer) << log.all().toStdString();
    EXPECT_TRUE(log.lines[answerEnd].endsWith(QStringLiteral("-byte body)")));
    EXPECT_EQ(log.lineStartingWith(QStringLiteral("<-- END")), -1);
    // The logger appends to `lines` and `levels` together, so one index refers to the same entry
    // in both.
    for (std::size_t i = 0; i < log.levels.size(); ++i) {
        if (log.lines[qsizetype(i)].startsWith(QStringLiteral("-->")) ||
            log.lines[qsizetype(i)].startsWith(QStringLiteral("<--"))) {
            EXPECT_EQ(log.levels[i], platform::LogLevel::debug) << log.lines[qsizetype(i)].toStdString();
        }
    }
}

TEST_F(ApiWireTest, CookiesGoOnlyToTheHostThatSetThem) {
    fakepbx::FakePbxOptions other;
    other.host = "127.0.0.2";
    // With the first server's certificates, the second one is accepted by a container that was set
    // up to trust the first server's authority.
    other.certificates = server.certificates();
    other.password = server.password();
    fakepbx::FakePbxServer second(other);
    signIn();
    server.script("GET", "/webapi/auth", ScriptedAnswer::redirect(second.baseUrl() + "/auth"));
    // The redirect is not followed within the call: the endpoint is switched, the call ends with
    // this exception, and the caller has to repeat it.
    EXPECT_EQ(outcomeOf(api().checkAuth()), "ApiRedirectException");
    EXPECT_EQ(container->read(endpointProvider), qs(second.endpoint()));
    (void)run(api().checkAuth());
    const auto seen = second.requests("GET", "/webapi/auth");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].header("Cookie")) << "cookies of one host never go to another";
    // The bearer belongs to the session and goes along to the new host, whereas cookies belong to
    // the host that set them.
    EXPECT_TRUE(seen[0].header("Authorization"));
}

TEST_F(ApiWireTest, RedirectSwitchesTheEndpointAtMostThreeTimesInARow) {
    fakepbx::FakePbxOptions other;
    other.host = "127.0.0.2";
    other.certificates = server.certificates();
    other.password = server.password();
    fakepbx::FakePbxServer second(other);
    server.script("POST", "/webapi/auth", ScriptedAnswer::redirect(second.baseUrl() + "/auth"));
    EXPECT_EQ(outcomeOf(api().auth(qs(server.data().domainName), QStringLiteral("demo"),
                                   qs(server.password()), QString(), std::nullopt, true)),
              "ApiRedirectException");
    EXPECT_EQ(container->read(endpointProvider), qs(second.endpoint()));
    EXPECT_TRUE(log.contains(QStringLiteral("redirected to host ") + qs(second.endpoint())));
    // The sign-in page then signs in again against the new host.
    (void)run(api().auth(qs(server.data().domainName), QStringLiteral("demo"), qs(server.password()),
                         QString(), std::nullopt, true));
    EXPECT_EQ(second.requests("POST", "/webapi/auth").size(), 1u);

    // A server that keeps redirecting is followed three times, then refused.
    second.script("GET", "/webapi/auth", ScriptedAnswer::redirect(second.baseUrl() + "/auth"), -1);
    // The successful sign-in above ended the earlier run of redirects. Had the redirected POST
    // still counted, the last round of this loop would already be refused.
    for (int i = 0; i < Api::maxRedirectsInRow; ++i) {
        EXPECT_EQ(outcomeOf(api().checkAuth()), "ApiRedirectException") << i;
    }
    // One redirect past the limit is reported as a plain returned code, and no longer as a switch
    // that the caller should repeat.
    EXPECT_EQ(outcomeOf(api().checkAuth()), "ApiReturnedCodeException");
}

} // namespace

namespace {

class ApiCaptchaTest : public ApiFixture {};

TEST_F(ApiCaptchaTest, CaptchaDemandCarriesTheImageAndTheAnswerSignsIn) {
    server.setCaptchaRequired(true);
    // While a captcha is demanded, checkAuth() still succeeds and brings the image in its answer.
    const auto image = run(api().checkAuth()).captchaImage;
    EXPECT_TRUE(image.startsWith(QStringLiteral("data:image/png;base64,")));
    try {
        (void)run(api().auth(qs(server.data().domainName), QStringLiteral("demo"), qs(server.password()),
                             QString(), std::nullopt, true));
        ADD_FAILURE() << "sign-in without the captcha must fail";
    } catch (const ApiReturnedCodeWithDetailsException& e) {
        EXPECT_EQ(e.code, 400);
        // The demand arrives in two parts: a field error under "captcha", and the image itself as
        // the message of an error that belongs to no field.
        ASSERT_TRUE(e.getFieldErrors(QStringLiteral("captcha")));
        ASSERT_TRUE(e.getOtherError());
        EXPECT_TRUE(e.getOtherError()->message.startsWith(QStringLiteral("data:image/png;base64,")));
    }
    const auto answer = run(api().auth(qs(server.data().domainName), QStringLiteral("demo"),
                                       qs(server.password()), QString(), qs(server.captchaAnswer()), false));
    // This sign-in does not go through signIn(), so its token is added by hand for the log check
    // at tear-down.
    minted.push_back(answer.token.toStdString());
    EXPECT_FALSE(answer.token.isEmpty());
    // The refused attempt is among the recorded requests too, so the last one is taken.
    EXPECT_EQ(server.requests("POST", "/webapi/auth").back().formValue("captcha"), server.captchaAnswer());
}

} // namespace
