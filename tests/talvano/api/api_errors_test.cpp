/*
 * Checks which exception a failed API call ends in and what the failure leaves in the log. A test
 * scripts the fake server's answer for a method and path, makes the call through the fixture's Api
 * and compares the name of the exception, "none" standing for success. Deadlines run on the
 * fixture's manual timers, so a test moves that clock itself and then lets the event loop deliver
 * the outcome.
 */
#include "api_test_fixture.h"

using namespace apitest;
using namespace talvano;
using fakepbx::ScriptedAnswer;

namespace {

class ApiErrorsTest : public ApiFixture {};

struct AnswerCase {
    const char* what;
    ScriptedAnswer answer;
    const char* outcome;
    int code; // of the API kinds with a code
};

// Only the content type differs from json(), so a body that is not JSON can still be announced as
// JSON, which is the default here.
ScriptedAnswer raw(int status, std::string body, std::string contentType = "application/json") {
    ScriptedAnswer a = ScriptedAnswer::json(status, std::move(body));
    a.contentType = std::move(contentType);
    return a;
}

TEST_F(ApiErrorsTest, AnswersMapToTheExceptionKinds) {
    // A 200 whose body cannot be decoded has no useful code and ends in RequestInternalError; the
    // other statuses, 204 included, become the exception's code. Details need texts: {"password":
    // {"x": 1}} holds a number, so that row gets the kind without details.
    const AnswerCase cases[] = {
        {"empty 200", raw(200, ""), "RequestInternalError", 0},
        {"not JSON", raw(200, "<html>"), "RequestInternalError", 0},
        {"wrong type", raw(200, R"({"token": 5})"), "RequestInternalError", 0},
        {"a list for a record", raw(200, "[]"), "RequestInternalError", 0},
        {"invalid UTF-8", raw(200, "{\"hash\": \"\xC3\x28\"}"), "RequestInternalError", 0},
        {"details",
         raw(400, R"({"errors": {"username": {"invalid": "Wrong user"}, "captcha_image": "abc"}})"),
         "ApiReturnedCodeWithDetailsException", 400},
        {"inner value not text", raw(400, R"({"errors": {"password": {"x": 1}}})"),
         "ApiReturnedCodeException", 400},
        {"text body", raw(500, "oops", "text/plain"), "ApiReturnedCodeException", 500},
        {"empty error", raw(502, ""), "ApiReturnedCodeException", 502},
        {"other 2xx", raw(204, ""), "ApiReturnedCodeException", 204},
    };
    for (const auto& c : cases) {
        server.script("GET", "/webapi/auth", c.answer);
        try {
            (void)run(api().checkAuth());
            ADD_FAILURE() << c.what << " succeeded";
        } catch (const ApiReturnedCodeWithDetailsException& e) {
            // The name is compared in each handler, so a row that lands in the handler of another
            // kind fails there.
            EXPECT_STREQ(c.outcome, e.kindName()) << c.what;
            EXPECT_EQ(e.code, c.code) << c.what;
            EXPECT_TRUE(e.getOtherError()) << c.what;
            // The answer spells the field "username", so finding it as USERNAME shows that the
            // lookup ignores case.
            EXPECT_TRUE(e.getFieldErrors(QStringLiteral("USERNAME"))) << c.what;
        } catch (const ApiReturnedCodeException& e) {
            EXPECT_STREQ(c.outcome, e.kindName()) << c.what;
            EXPECT_EQ(e.code, c.code) << c.what;
        } catch (const AppException& e) {
            EXPECT_STREQ(c.outcome, e.kindName()) << c.what;
        }
    }
    // Decoding faults are logged by record and key, never by value.
    EXPECT_TRUE(log.contains(QStringLiteral("AuthData")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("ApiExecutor 'checkAuth firstEntry': Request completed, error true")));
}

TEST_F(ApiErrorsTest, JsonWithoutCharsetIsUtf8) {
    // The header names no charset. Each Cyrillic letter takes two bytes in UTF-8, so a reader that
    // took single bytes for characters would return four instead of two.
    server.script("GET", "/webapi/auth", raw(200, R"({"captcha_image": "Ёж"})"));
    EXPECT_EQ(run(api().checkAuth()).captchaImage, QStringLiteral("Ёж"));
}

TEST_F(ApiErrorsTest, SignInWithoutUserIdFailsAndKeepsTheLastUserId) {
    signIn();
    // Both tokens are there but the user id is not, so the sign-in fails as a whole and the 57
    // from signIn() must survive.
    server.script("POST", "/webapi/auth", raw(200, R"({"token": "x", "refresh_token": "y"})"));
    EXPECT_EQ(outcomeOf(api().auth(qs(server.data().domainName), QStringLiteral("demo"),
                                   qs(server.password()), QString(), std::nullopt, false)),
              "RequestInternalError");
    EXPECT_EQ(api().userId(), 57);
}

TEST_F(ApiErrorsTest, EmptyAnswerToSignOutIsASuccess) {
    signIn();
    server.script("DELETE", "/webapi/auth", raw(200, ""));
    EXPECT_EQ(outcomeOf(api().logout()), "none");
    // The same empty body with a 500 still fails: for a sign-out the status decides, whereas
    // checkAuth() treats an empty 200 as a decoding fault.
    server.script("DELETE", "/webapi/auth", raw(500, ""));
    EXPECT_EQ(outcomeOf(api().logout()), "ApiReturnedCodeException");
}

TEST_F(ApiErrorsTest, SlowAnswerTimesOutOnTheInstancesClock) {
    makeContainer({apiTimoutProvider.overrideWithValue(std::optional<int>(1))});
    // The answer is held back far longer than the one second deadline, so only the deadline can
    // end the call.
    server.script("GET", "/webapi/auth", ScriptedAnswer::delayed(30s));
    auto [running, outcome] = started(api().checkAuth());
    ASSERT_TRUE(waitForRequests("GET", "/webapi/auth"));
    // The deadline runs on the instance's (precise) timers, never early: real time
    // passing does not end it, and neither does the clock short of the full second.
    settle(1500);
    // This leaves the deadline 1 ms short; settle() then runs the event loop, so an outcome that
    // came too early would be seen.
    timers.advance(999ms);
    settle();
    EXPECT_FALSE(outcome->has_value());
    timers.advance(1ms);
    ASSERT_TRUE(waitForOutcome(outcome));
    EXPECT_EQ(**outcome, "RequestInternalError");
    // What C++ knows of the failure: its text, then its type; and the run time's own line
    // at debug level.
    const auto failure =
        log.lineStartingWith(QStringLiteral("ApiExecutor 'checkAuth firstEntry': Exception "));
    ASSERT_GE(failure, 0);
    EXPECT_TRUE(log.lines[failure].endsWith(QStringLiteral(", stack:")));
    EXPECT_EQ(log.lines.value(failure + 1), QStringLiteral("platform::RestError"));
    const auto timedOut = log.lineStartingWith(QStringLiteral("GET /webapi/auth failed: no answer within"));
    ASSERT_GE(timedOut, 0) << log.all().toStdString();
    EXPECT_EQ(log.levels[std::size_t(timedOut)], platform::LogLevel::debug);
}

// The pointer is copied into the coroutine's frame, so the Api lives until the refresh ends.
// co_await binds tighter than the conditional, which therefore tests the awaited bool.
QCoro::Task<std::string> refreshed(std::shared_ptr<Api> api) {
    auto refreshing = api->tokenRefreshInit();
    co_return co_await std::move(refreshing) ? "refreshed" : "not refreshed";
}

// One call that outlives its container: script prepares the server, start begins the call, and
// outcome is its result as text.
struct LateAnswerCase {
    const char* what;
    bool signedIn;
    std::function<void(fakepbx::FakePbxServer&)> script;
    std::function<QCoro::Task<std::string>(std::shared_ptr<Api>)> start;
    std::string method, path; // the request under way when the container goes; none: no request yet
    std::string outcome;
};

// Turns the end of a task into text, so that calls with different result types fit the one
// signature of LateAnswerCase::start.
QCoro::Task<std::string> kindOf(QCoro::Task<pbxrest::AuthData> task) {
    try {
        co_await std::move(task);
        co_return "none";
    } catch (const AppException& e) {
        co_return e.kindName();
    }
}

QCoro::Task<std::string> kindOfSettings(QCoro::Task<pbxrest::DomainSettings> task) {
    try {
        co_await std::move(task);
        co_return "none";
    } catch (const AppException& e) {
        co_return e.kindName();
    }
}

TEST_F(ApiErrorsTest, AnswerArrivesAfterTheContainerIsGone) {
    const LateAnswerCase cases[] = {
        {"a delayed 307", false,
         [](fakepbx::FakePbxServer& s) {
             auto moved = ScriptedAnswer::redirect("https://127.0.0.2:1/webapi/auth");
             moved.delay = 300ms;
             s.script("GET", "/webapi/auth", moved);
         },
         [](std::shared_ptr<Api> api) { return kindOf(api->checkAuth()); }, "GET", "/webapi/auth",
         "RequestInternalError"},
        {"a refresh", true,
         [](fakepbx::FakePbxServer& s) {
             s.script("POST", "/webapi/auth/refresh_token", ScriptedAnswer::delayed(300ms));
         },
         [](std::shared_ptr<Api> api) { return refreshed(api); }, "POST", "/webapi/auth/refresh_token",
         "not refreshed"},
        {"the wait before the domain settings", false, [](fakepbx::FakePbxServer&) {},
         [](std::shared_ptr<Api> api) { return kindOfSettings(api->domainSettings()); }, "", "",
         "RequestInternalError"},
    };
    for (const auto& c : cases) {
        // The rows share one server, so leftover scripts or requests would falsify the next row,
        // above all its check for no requests.
        server.clearScripts();
        server.clearRequests();
        makeContainer();
        if (c.signedIn) {
            signIn();
        }
        c.script(server);
        // Held past the container, as a window's pending work may hold it.
        std::shared_ptr<Api> held = container->read(apiProvider);
        auto result = std::make_shared<std::optional<std::string>>();
        // The lambda captures nothing on purpose: captures would stay in the lambda object, while
        // parameters are copied into the coroutine's frame and last as long as it does.
        auto body = [](QCoro::Task<std::string> t,
                       std::shared_ptr<std::optional<std::string>> out) -> QCoro::Task<void> {
            *out = co_await std::move(t);
        };
        auto running = body(c.start(held), result);
        if (!c.path.empty()) {
            ASSERT_TRUE(waitForRequests(c.method, c.path)) << c.what;
        }
        container.reset();
        // Counted after the reset, so lines logged while the container is torn down are allowed.
        const auto linesBefore = log.lines.size();
        // A timer of up to 2 s left behind by the container would fire here, and its log line or
        // request would show in the checks below.
        timers.advance(2s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, 10000)) << c.what;
        EXPECT_EQ(**result, c.outcome) << c.what;
        // Nothing of the gone window is used any more, its log included.
        EXPECT_EQ(log.lines.size(), linesBefore)
            << c.what << ": " << log.lines.mid(linesBefore).join(QLatin1Char('\n')).toStdString();
        if (c.path.empty()) {
            EXPECT_EQ(server.requestCount(), 0u) << c.what;
        }
        held.reset();
    }
}

TEST_F(ApiErrorsTest, UntrustedCertificateIsRefused) {
    // A container whose Api trusts only the system's authorities.
    container.reset();
    // Built by hand because makeContainer() adds the fake server's certificate authority to each
    // container it makes.
    container = std::make_unique<platform::ProviderContainer>(log, timers);
    container->notifier(endpointProvider).setState(qs(server.endpoint()));
    EXPECT_EQ(outcomeOf(api().checkAuth()), "RequestInternalError");
    // The TLS handshake fails before any HTTP is sent, so the server sees no request.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ApiErrorsTest, UnreachableHostIsAnInternalError) {
    container->notifier(endpointProvider).setState(QStringLiteral("127.0.0.1:1"));
    EXPECT_EQ(outcomeOf(api().checkAuth()), "RequestInternalError");
}

} // namespace
