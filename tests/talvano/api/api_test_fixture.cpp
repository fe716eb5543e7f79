/*
 * Provides what the API tests run on: a provider container that talks to the fake server, with a
 * captured log, manual timers and helpers to sign in and wait. SetUp() makes a plain container,
 * and a test that needs overrides calls makeContainer() again, which starts without the earlier
 * session. Secrets are gathered from the requests, the minted tokens and the tokens still held,
 * and TearDown() fails the test if one of them is in the log.
 */
#include "api_test_fixture.h"

namespace apitest {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

void CapturingLogger::log(platform::LogLevel level, const QString& message) {
    lines.append(message);
    // levels runs parallel to lines, so an index found in one is valid in the other.
    levels.push_back(level);
}

QString CapturingLogger::all() const {
    return lines.join(QLatin1Char('\n'));
}

void CapturingLogger::clear() {
    lines.clear();
    levels.clear();
}

bool CapturingLogger::contains(const QString& text) const {
    return all().contains(text);
}

qsizetype CapturingLogger::lineStartingWith(const QString& start) const {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(start)) {
            return i;
        }
    }
    return -1;
}

bool waitForOutcome(const Outcome& outcome, int ms) {
    // qWaitFor() runs the event loop, without which the coroutine could not finish.
    return QTest::qWaitFor([&] { return outcome->has_value(); }, ms);
}

void ApiFixture::SetUp() {
    makeContainer();
}

void ApiFixture::makeContainer(std::vector<platform::Override> more) {
    // Without this the old container would be destroyed only after the new one exists, with both
    // on the same log and timers.
    container.reset();
    std::vector<platform::Override> overrides{apiTrustedCaOverride()};
    for (auto& o : _extra) {
        // Copied, not moved, as the next makeContainer() needs them again.
        overrides.push_back(o);
    }
    for (auto& o : more) {
        overrides.push_back(std::move(o));
    }
    container = std::make_unique<platform::ProviderContainer>(log, timers, overrides);
    container->notifier(talvano::endpointProvider).setState(qs(server.endpoint()));
}

platform::Override ApiFixture::apiTrustedCaOverride() {
    return talvano::apiTrustedCaProvider.overrideWithValue(
        std::optional<QSslCertificate>(server.caCertificate()));
}

void ApiFixture::TearDown() {
    // A test may have destroyed its container. Otherwise the provider is asked, since tokens from
    // a refresh are not in minted.
    if (container) {
        const auto held = container->read(talvano::tokenProvider);
        for (const auto& t : {held.vatsApiToken, held.vatsApiRefreshToken, held.zendraToken}) {
            if (t) {
                heldTokens.push_back(t->toStdString());
            }
        }
    }
    const QString text = log.all();
    for (const auto& secret : secretsSeen()) {
        const auto at = text.indexOf(qs(secret));
        // Prints up to 60 characters before the secret, not the secret itself.
        EXPECT_EQ(at, -1) << "a secret reached the log: " << text.mid(at - 60, 60).toStdString();
    }
}

std::set<std::string> ApiFixture::secretsSeen() const {
    std::set<std::string> out{server.password()};
    for (const auto& r : server.requests()) {
        // "Bearer " is 7 characters long, and what follows is the token.
        if (const auto a = r.header("Authorization"); a && a->size() > 7) {
            out.insert(a->substr(7));
        }
        if (const auto c = r.header("Cookie")) {
            for (const auto& part : QString::fromStdString(*c).split(QStringLiteral("; "))) {
                // Takes all after the first '=', so "a=x=y" gives "x=y".
                out.insert(part.section(QLatin1Char('='), 1).toStdString());
            }
        }
        for (const char* key : {"password", "refresh_token", "captcha"}) {
            // Values of one or two characters would turn up in ordinary log text.
            if (const auto v = r.formValue(key); v && v->size() > 2) {
                out.insert(*v);
            }
        }
    }
    for (const auto& t : minted) {
        out.insert(t);
    }
    for (const auto& t : heldTokens) {
        out.insert(t);
    }
    // An empty text is found at position 0 of any log and would fail each test.
    out.erase(std::string());
    return out;
}

talvano::Api& ApiFixture::api() {
    return *container->read(talvano::apiProvider);
}

talvano::TokenControl ApiFixture::tokens() {
    return container->read(talvano::tokenProvider);
}

std::shared_ptr<talvano::AuthorizationData> ApiFixture::session() {
    return container->read(talvano::authorizationDataProvider);
}

pbxrest::AuthData ApiFixture::signIn(const std::string& login) {
    auto answer = run(api().auth(qs(server.data().domainName), qs(login), qs(server.password()), QString(),
                                 std::nullopt, true));
    minted.push_back(answer.token.toStdString());
    minted.push_back(answer.refreshToken.toStdString());
    // auth() only returns the tokens; the session starts when they are set here.
    container->notifier(talvano::authorizationDataProvider)
        .setState(std::make_shared<talvano::AuthorizationData>(talvano::AuthorizationData::fromSignIn(
            answer.token, answer.refreshToken, qs(server.password()))));
    return answer;
}

void ApiFixture::signOut() {
    // The request comes first, while the session still has its token.
    run(api().logout());
    container->notifier(talvano::authorizationDataProvider).setState(nullptr);
}

bool ApiFixture::waitForRequests(const std::string& method, const std::string& path, std::size_t count) {
    return QTest::qWaitFor([&] { return server.requests(method, path).size() >= count; }, 10000);
}

void ApiFixture::settle(int ms) {
    // Events are handled meanwhile, but the manual timers stand still.
    QTest::qWait(ms);
}

fakepbx::FakePbxOptions ApiFixture::serverOptions() {
    fakepbx::FakePbxOptions options;
    // The plus sign and the non-ASCII letters must be escaped in a form body, so a sign-in also
    // tests the encoding.
    options.password = "Pa55-w0rd+Ёж";
    return options;
}

} // namespace apitest
