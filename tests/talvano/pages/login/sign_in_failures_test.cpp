// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "sign_in_fixture.h"

#include "talvano/models/saved_auth_data.h"
#include "talvano/state/saved_sign_ins.h"

#include <QBuffer>
#include <QImage>

namespace signintest {
namespace {

// Adds only the captcha helper; the server, window, store and page come from the shared fixture.
class Failures : public SignInTest {
protected:
    // A manual attempt against a domain that asks for a captcha, in a window small enough to
    // grow; `before` is the window's height ahead of the attempt.
    void attemptUntilCaptcha(const char* answer, int& before) {
        // The server is told to ask before the click, so the very first attempt is the one refused
        // with a captcha.
        server.setCaptchaRequired(true);
        server.setCaptchaAnswer(answer);
        controller.setSize(QSize(360, 550));
        auto& login = openPage();
        // Read after the page is laid out and before the click, so that later differences come
        // from the attempt alone.
        before = controller.size().height();
        fillForm(QStringLiteral("demo"), password());
        clickLogin();
        // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitUntil([&] { return !login.loading(); }));
        settle(2000ms);
    }
};

// Makes a real, decodable picture in memory and returns it as a data URL, so the captcha block can
// be driven without the server.
QString pngDataText() {
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage can only write to an open device; the buffer then puts the PNG into bytes.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Each row scripts one answer to the sign-in request and names the toast and log line it should
// cause. The checks after the toast are the same for each row: no session, no saved record, and a
// form that can be used again.
TEST_F(Failures, EachKindOfFailureShowsItsToastAndLeavesTheFormUsable) {
    const struct {
        const char* name;
        std::function<void(fakepbx::FakePbxServer&)> script;
        // A function rather than a text, because one row can build its text only once the
        // container exists, which is after the table is made.
        std::function<QString(SignInTest&)> toast; // empty: no toast
        const char* logged;                        // an error line that starts so, or ""
    } cases[] = {
        {"an answer without details",
         [](fakepbx::FakePbxServer& s) {
             s.script("POST", "/webapi/auth", fakepbx::ScriptedAnswer::json(500, R"({"message":"down"})"));
         },
         [](SignInTest&) { return QStringLiteral("Error loading data from API: error code 500"); }, ""},
        {"redirects without end, past the API's limit",
         [](fakepbx::FakePbxServer& s) {
             // The address redirects to itself, and the count of -1 keeps the answer in place for
             // each repeat. The client has to give up by itself and report the redirect's status,
             // 307.
             s.script("POST", "/webapi/auth", fakepbx::ScriptedAnswer::redirect(s.origin() + "/webapi/auth"),
                      -1);
         },
         [](SignInTest&) { return QStringLiteral("Error loading data from API: error code 307"); }, ""},
        {"an empty token",
         [](fakepbx::FakePbxServer& s) {
             // The status is 200 and the JSON is well formed, so only a check of the token itself
             // can turn this into a failure.
             s.script("POST", "/webapi/auth",
                      fakepbx::ScriptedAnswer::json(200, R"({"user_id":57,"token":"","refresh_token":"r"})"));
         },
         [](SignInTest&) { return QStringLiteral("Error retrieving authentication tokens"); }, ""},
        {"a token that is no JSON Web Token",
         [](fakepbx::FakePbxServer& s) {
             s.script("POST", "/webapi/auth",
                      fakepbx::ScriptedAnswer::json(
                          200, R"({"user_id":57,"token":"not-a-jwt","refresh_token":"r"})"));
         },
         [](SignInTest&) {
             return QStringLiteral("System error during authentication, please contact developer");
         },
         "loginform: system error: "},
        {"an answer nested far deeper than any real one",
         [](fakepbx::FakePbxServer& s) {
             // The brackets balance, 55000 each way, so the text is valid JSON and only its depth
             // is the problem. A decoder that recursed once per level could exhaust the stack,
             // where the test expects an ordinary failed request.
             const std::size_t depth = 55000;
             s.script("POST", "/webapi/auth",
                      fakepbx::ScriptedAnswer::json(200, "{\"x\":" + std::string(depth, '[') +
                                                             std::string(depth, ']') + ",\"token\":\"t\"}"));
         },
         // An answer that cannot be decoded fails the request like any other.
         [this](SignInTest&) {
             // The container is a protected member of the base, which a derived class cannot reach
             // through a SignInTest reference. That is why this lambda captures this and ignores
             // its parameter.
             return QStringLiteral("Error connecting to ") +
                    container->read(talvano::vatsApiEndpointProvider);
         },
         "ApiExecutor 'auth firstEntry"},
        {"field errors",
         [](fakepbx::FakePbxServer& s) {
             // An error that belongs to a field is expected to raise no toast, hence the empty
             // text in this row.
             s.script("POST", "/webapi/auth",
                      fakepbx::ScriptedAnswer::json(400, R"({"errors":{"username":{"not_found":"x"}}})"));
         },
         [](SignInTest&) { return QString(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through the whole loop, so each row has to drop the page, session and
        // container of the row before, as well as the scripts, toasts and errors collected so far.
        restartProcess();
        server.clearScripts();
        toasts.clear();
        log.errors.clear();
        c.script(server);
        auto& login = openPage();
        fillForm(QStringLiteral("demo"), password());
        clickLogin();
        ASSERT_TRUE(waitUntil([&] { return !login.loading(); }));
        // Gives a late or second toast time to arrive before the list is compared.
        settle();

        const QString expected = c.toast(*this);
        if (expected.isEmpty()) {
            EXPECT_TRUE(toasts.isEmpty()) << toasts.join(QLatin1Char('|')).toStdString();
            EXPECT_FALSE(overlay->isVisible());
        } else {
            // The whole list is compared, so the same toast shown twice fails as well.
            EXPECT_EQ(toasts, QStringList{expected});
        }
        EXPECT_EQ(container->read(talvano::authorizationDataProvider), nullptr);
        EXPECT_TRUE(talvano::saved_sign_ins::all(*authDataBox).empty())
            << "nothing saved for a failed sign-in";
        EXPECT_EQ(login.loginButton()->text(), QStringLiteral("Login")) << "the form is back";
        // An empty prefix starts with the terminating zero, which is false, so rows that expect no
        // particular log line skip this block.
        if (*c.logged) {
            ASSERT_FALSE(log.errors.isEmpty());
            // Only the start is matched, because the rest of the message carries details of the
            // error.
            EXPECT_TRUE(std::any_of(log.errors.begin(), log.errors.end(), [&](const QString& l) {
                return l.startsWith(QString::fromUtf8(c.logged));
            })) << log.errors.join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST_F(Failures, AServerThatCannotBeReachedNamesTheAddress) {
    int port = 0;
    {
        // A server is started just to obtain a port and is destroyed at the end of this block,
        // leaving a port on which it no longer listens.
        fakepbx::FakePbxServer gone;
        port = gone.port();
    }
    // Replaces the address stored by SetUp. It has to happen before the page and its container are
    // made.
    settingsBox->put(QStringLiteral("apiHost"), QStringLiteral("127.0.0.1:%1").arg(port));
    auto& login = openPage();
    fillForm(QStringLiteral("demo"), password());
    clickLogin();
    // A refused or timed-out connection can take longer than an answer, so this wait gets 20
    // seconds instead of the default 8.
    ASSERT_TRUE(waitUntil([&] { return !login.loading(); }, 20000));
    EXPECT_EQ(toasts,
              QStringList{QStringLiteral("Error connecting to https://127.0.0.1:%1/webapi").arg(port)});
}

TEST_F(Failures, ARedirectStartsTheAttemptAgainAtTheNewHostWithoutAToast) {
    fakepbx::FakePbxOptions options;
    // The container is given only the first server's CA certificate, so the second server must use
    // the same certificates for its HTTPS to be accepted. It also needs the same password, because
    // the form is filled in just once.
    options.certificates = server.certificates();
    options.password = server.password();
    fakepbx::FakePbxServer moved(options);
    server.script("POST", "/webapi/auth", fakepbx::ScriptedAnswer::redirect(moved.origin() + "/webapi/auth"));
    auto& login = openPage();
    fillForm(QStringLiteral("demo"), password());
    clickLogin();
    ASSERT_TRUE(waitUntil([&] { return container->read(talvano::authorizationDataProvider) != nullptr; }));
    // The endpoint itself has moved, so later requests go to the new host too. One sign-in request
    // there shows that the attempt was restarted once, not repeated.
    EXPECT_EQ(container->read(talvano::endpointProvider), qs(moved.endpoint()));
    EXPECT_EQ(moved.requests("POST", "/webapi/auth").size(), 1u);
    EXPECT_TRUE(toasts.isEmpty());
    (void)login;
}

TEST_F(Failures, ACaptchaAppearsGrowsTheWindowAndIsSentWithTheNextAttempt) {
    int before = 0;
    // Stops the test if the helper failed, since page and before would then not be usable.
    ASSERT_NO_FATAL_FAILURE(attemptUntilCaptcha("4711", before));
    auto& login = *page;

    EXPECT_TRUE(toasts.isEmpty()) << "a manual attempt shows no toast for a captcha";
    ASSERT_TRUE(login.captcha()->isShown());
    EXPECT_TRUE(login.captcha()->isVisible());
    EXPECT_TRUE(login.captcha()->hasPicture());
    EXPECT_EQ(login.captcha()->pictureLabel()->size(), QSize(200, 75));
    EXPECT_EQ(login.captcha()->field()->label(), QStringLiteral("Captcha"));
    // The captcha mark and the empty captcha field: the hint gives way to the validation error.
    EXPECT_EQ(login.captcha()->field()->shownError(), QStringLiteral("Field captcha cannot be empty"));
    EXPECT_EQ(controller.size().height(), before + 175 + 20);

    // Reloading asks for a new picture and keeps the block.
    const auto checks = server.requests("GET", "/webapi/auth").size();
    // The count of requests is taken before the click, so the reload has to add exactly one.
    login.captcha()->reloadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !login.captcha()->isLoading(); }));
    settle();
    EXPECT_EQ(server.requests("GET", "/webapi/auth").size(), checks + 1);
    EXPECT_TRUE(login.captcha()->isShown());
    EXPECT_EQ(controller.size().height(), before + 175 + 20) << "a new picture does not resize";

    type(login.captcha()->field(), QStringLiteral("4711"));
    settle();
    EXPECT_FALSE(login.captcha()->field()->shownError());
    // Typing removes the error and its 20 px, while the 175 px of the block stay.
    EXPECT_EQ(controller.size().height(), before + 175);
    clickLogin();
    ASSERT_TRUE(waitUntil([&] { return container->read(talvano::authorizationDataProvider) != nullptr; }));
    // The last request is the one to look at: the first attempt was sent before there was a
    // captcha to answer.
    EXPECT_EQ(server.requests("POST", "/webapi/auth").back().formValue("captcha"), std::string("4711"));
}

TEST_F(Failures, TheCaptchaHintShowsUntilTheFirstKeystrokeAndAnAnswerWithoutPictureHidesTheBlock) {
    int before = 0;
    ASSERT_NO_FATAL_FAILURE(attemptUntilCaptcha("1234", before));
    auto& login = *page;
    ASSERT_TRUE(login.captcha()->isShown());
    // One keystroke retires the hint for good. Emptying the field afterwards must bring up the
    // validation error, not the hint.
    type(login.captcha()->field(), QStringLiteral("9"));
    settle();
    EXPECT_FALSE(login.captcha()->showHint());
    login.captcha()->field()->edit()->clear();
    settle();
    EXPECT_EQ(login.captcha()->field()->shownError(), QStringLiteral("Field captcha cannot be empty"))
        << "never the hint again";
    type(login.captcha()->field(), QStringLiteral("1234"));

    // The server stops asking, and its next answer marks the password without a picture.
    server.setCaptchaRequired(false);
    // A wrong password makes the attempt fail without a captcha, which is the case where the block
    // has to go although the sign-in did not succeed.
    type(login.passwordField(), QStringLiteral("wrong"));
    clickLogin();
    ASSERT_TRUE(waitUntil([&] { return !login.loading(); }));
    settle(2000ms);
    EXPECT_FALSE(login.captcha()->isShown());
    EXPECT_FALSE(login.captcha()->isVisible());
    // The captcha answer had been typed, so the window stood at before + 175. The block gives back
    // 175 and the error under the password adds 20.
    EXPECT_EQ(controller.size().height(), before + 20) << "175 px back; the password mark holds its 20";
}

TEST_F(Failures, TheSameCaptchaPictureAgainNeitherResizesNorReloads) {
    controller.setSize(QSize(360, 550));
    auto& login = openPage();
    const int before = controller.size().height();
    const QString picture = pngDataText();
    // The picture is set directly, without a sign-in. The second identical one must not add
    // another 175 px, which would make 350, and neither may cause a request to the server.
    login.captcha()->setImage(picture);
    settle();
    login.captcha()->setImage(picture);
    settle();
    EXPECT_EQ(controller.size().height(), before + 175);
    EXPECT_EQ(server.requests("GET", "/webapi/auth").size(), 0u);
    login.captcha()->setImage(std::nullopt);
    settle();
    EXPECT_EQ(controller.size().height(), before);
}

TEST_F(Failures, ACaptchaThatGoesWithinItsShowDelayGivesTheWindowBack) {
    // WHEN the picture goes before its block came into view THEN the 175 px go with it,
    // and a later picture grows the window once more.
    controller.setSize(QSize(360, 550));
    auto& login = openPage();
    const int before = controller.size().height();
    login.captcha()->setImage(pngDataText());
    // One step of virtual time: the window has already grown, but the block is not visible yet, so
    // the two states differ at this point.
    settle(100ms); // half the show delay
    ASSERT_FALSE(login.captcha()->isShown());
    EXPECT_EQ(controller.size().height(), before + 175) << "grown at once";
    login.captcha()->setImage(std::nullopt);
    // A full virtual second passes, well beyond the show delay, so a show still pending from the
    // removed picture would have appeared by now.
    settle();
    EXPECT_FALSE(login.captcha()->isShown());
    EXPECT_FALSE(login.captcha()->isVisible());
    EXPECT_EQ(controller.size().height(), before);

    login.captcha()->setImage(pngDataText());
    settle();
    EXPECT_TRUE(login.captcha()->isShown());
    // Exactly 175 again: growth left over from the first picture would give more, and a block
    // still counted as grown would give nothing.
    EXPECT_EQ(controller.size().height(), before + 175);
}

TEST_F(Failures, ACaptchaReloadThatFailsWithAnAnswerShowsTheToast) {
    // Only GET is scripted, so the sign-in POST still gets the server's own captcha answer and the
    // 403 meets the reload.
    server.script("GET", "/webapi/auth", fakepbx::ScriptedAnswer::json(403, "{}"));
    server.setCaptchaRequired(true);
    server.setCaptchaAnswer("1");
    auto& login = openPage();
    fillForm(QStringLiteral("demo"), password());
    clickLogin();
    ASSERT_TRUE(waitUntil([&] { return !login.loading(); }));
    settle();
    ASSERT_TRUE(login.captcha()->isShown());
    login.captcha()->reloadButton()->click();
    // Waits for the toast rather than for the end of loading, because the toast is the result
    // under test.
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Captcha is required, cannot auto-login")});
    EXPECT_TRUE(login.captcha()->isShown()) << "the old picture stays";
}

} // namespace
} // namespace signintest
