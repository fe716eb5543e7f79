/*
 * Runs a webview controller against a scripted host instead of a real browser, and checks what the
 * controller sends, what its streams deliver and how a creation succeeds or fails. The usual path
 * is to start a creation, drain the event loop so that the host's answer arrives, push status
 * events to the answered browser id, and then run the pending task to its end. Stream elements are
 * flattened to text lines, so one list comparison covers both content and order. Tests that loop
 * over several creations build a separate registrar, host and controller for each round and share
 * only the fixture's log.
 */
#include "platform/channels/missing_plugin_exception.h"
#include "platform/channels/platform_exception.h"
#include "platform/channels/plugin_registrar.h"
#include "support/run_task.h"
#include "support/scripted_browser_host.h"
#include "webpane/src/cursor/get_cursor_by_name.h"
#include "webpane/src/webview/cef_webview_controller.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Handed to controllers by reference, so it has to outlive them. The level is dropped and only the
// message text is kept.
class RecordingLog final : public platform::Logger {
public:
    using platform::Logger::log;
    // This override alone would hide any other log overloads of the base class; the using
    // declaration above keeps them callable through this type.
    void log(platform::LogLevel, const QString& message) override { lines << message; }
    QStringList lines;
};

// Every stream of a controller written down in arrival order, one line per element.
class StreamRecord {
public:
    // The callbacks capture this, so a record must stay where it was built while its subscriptions
    // live: a copy or a move would leave them writing to the old object.
    explicit StreamRecord(webpane::CefWebviewController& c) {
        // Makes a listener that puts a fixed label before the value. The returned lambda copies
        // this and the name pointer, so it stays valid after the helper is gone; the pointer
        // itself must refer to a string literal.
        auto text = [this](const char* name) {
            return [this, name](const QString& value) {
                lines << QLatin1String(name) + QLatin1Char(' ') + value;
            };
        };
        auto flag = [this](const char* name) {
            return [this, name](const bool& value) {
                lines << QLatin1String(name) + (value ? QStringLiteral(" true") : QStringLiteral(" false"));
            };
        };
        _subs.push_back(c.urlChanged().listen(text("urlChanged")));
        _subs.push_back(c.titleChanged().listen(text("titleChanged")));
        _subs.push_back(c.textSelectionReport().listen(text("textSelectionReport")));
        _subs.push_back(c.showContextMenu().listen(flag("showContextMenu")));
        _subs.push_back(c.popupShow().listen(flag("popupShow")));
        // An empty optional gets its own line, "popupSize none", so a cleared rectangle cannot be
        // mistaken for one of zero size.
        _subs.push_back(c.popupSize().listen([this](const std::optional<webpane::CefRect>& rect) {
            lines << (rect ? QStringLiteral("popupSize %1,%2,%3,%4")
                                 .arg(rect->x)
                                 .arg(rect->y)
                                 .arg(rect->width)
                                 .arg(rect->height)
                           : QStringLiteral("popupSize none"));
        }));
        _subs.push_back(c.cursorChanged().listen([this](const webpane::SystemMouseCursor& cursor) {
            lines << QStringLiteral("cursorChanged ") + webpane::cursorName(cursor);
        }));
        _subs.push_back(c.loadingState().listen([this](const webpane::CefPageLoadingState& state) {
            lines << QStringLiteral("loadingState ") + webpane::toText(state);
        }));
        _subs.push_back(c.browserState().listen([this](const webpane::CefWebviewStatus& status) {
            lines << QStringLiteral("browserState ") + webpane::toText(status);
        }));
        _subs.push_back(c.browserEvent().listen([this](const webpane::CefWebviewEvent& event) {
            lines << QStringLiteral("browserEvent ") + webpane::toText(event);
        }));
        _subs.push_back(
            c.webMessage().listen([this](const webpane::CefWebviewController::WebMessage& message) {
                // The message is a variant of JSON or an exception_ptr. dump() without arguments
                // writes compact text and ordered_json keeps the keys in arrival order, so the
                // line can be compared as an exact string.
                if (const auto* map = std::get_if<nlohmann::ordered_json>(&message)) {
                    lines << QStringLiteral("webMessage ") + QString::fromStdString(map->dump());
                } else {
                    // Only the fact of an error is recorded here; the test on deeply nested
                    // messages rethrows the exception to check its text.
                    lines << QStringLiteral("webMessage error");
                }
            }));
    }
    QStringList lines;

private:
    // Declared after lines on purpose of order: members are destroyed in reverse, so the
    // subscriptions go while the list they write to still exists.
    std::vector<platform::Subscription> _subs;
};

// Builds a status event. As the tests below show, 0 is loading, 1 is ready, and 2 and 3 both end
// the browser, 3 being shutdown. The nested braces become a JSON object because each inner pair
// starts with a string.
nlohmann::ordered_json state(int value) {
    return {{"type", "browserState"}, {"value", value}};
}

// Member order matters: the host and the controller are built from the registrar and destroyed
// before it, the controller first. GoogleTest makes a new fixture for each test, so no calls or
// events carry over.
struct Fixture : ::testing::Test {
    platform::PluginRegistrar registrar;
    ScriptedHost host{registrar};
    RecordingLog log;
    webpane::CefWebviewController controller{registrar, log};

    // Runs initialize until the host has answered the creation, then reports ready.
    void createReady() {
        auto task = controller.initialize(false, QStringLiteral("https://127.0.0.1/card"));
        testsupport::drainEvents();
        // The browser id is read only after the drain, because it comes from the host's answer.
        // The ready status has to be pushed before runTask, since the creation does not finish
        // without it.
        host.push(controller.browserId(), state(1));
        testsupport::runTask(std::move(task));
    }
};

TEST_F(Fixture, CreationWaitsForTheFirstReadyAndPetsTheTextureOnce) {
    std::vector<bool> told;
    // Collects what the controller's own value listener is told, separately from the status
    // stream, so the two can be compared at the end.
    const auto sub = controller.addListener([&](const bool& v) { told.push_back(v); });
    StreamRecord record(controller);
    host.creationAnswers = {platform::MethodOutcome::success(5)};
    bool done = false;
    // A lambda coroutine without captures: the lambda object is a temporary-like local, and what
    // the coroutine needs across its suspension is passed as parameters, which are kept in the
    // coroutine frame.
    auto waiting = [](webpane::CefWebviewController& c, bool* finished) -> QCoro::Task<void> {
        auto creating =
            c.initialize(true, QStringLiteral("<p>card</p>"), QStringLiteral("tk"), QStringLiteral("ak"));
        co_await std::move(creating);
        *finished = true;
    }(controller, &done);
    testsupport::drainEvents();
    ASSERT_EQ(host.creations.size(), 1u);
    // The first argument of initialize, true, appears as isHTML, and the markup itself travels in
    // startUrl.
    EXPECT_EQ(host.creations[0], nlohmann::ordered_json::parse(R"({"startUrl":"<p>card</p>",
        "webMessageFunction":"postToTalvano","isHTML":true,"token":"tk","accessToken":"ak"})"));
    // The id from the scripted answer is already visible while the creation still waits for ready.
    EXPECT_EQ(controller.browserId(), 5);
    // Loading is not ready: the creation goes on waiting.
    host.push(5, state(0));
    // Without this drain the checks below could pass merely because the loading event had not been
    // delivered yet.
    testsupport::drainEvents();
    EXPECT_FALSE(done);
    EXPECT_FALSE(controller.value());
    EXPECT_EQ(host.count(QStringLiteral("petTexture")), 0);

    host.push(5, state(1));
    testsupport::runTask(std::move(waiting));
    EXPECT_TRUE(done);
    EXPECT_TRUE(controller.value());
    // One element only: the value went from false to true once, and the loading status did not
    // notify.
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_EQ(host.count(QStringLiteral("petTexture")), 1);

    // A later ready is only reported; a later initialize sends nothing.
    host.push(5, state(1));
    // The controller is already ready, so this task ends without another status event and its
    // different address never reaches the host.
    testsupport::runTask(controller.initialize(false, QStringLiteral("https://elsewhere")));
    testsupport::drainEvents();
    EXPECT_EQ(host.count(QStringLiteral("petTexture")), 1);
    EXPECT_EQ(host.creations.size(), 1u);
    // Three pushes give three lines: the stream reports a repeated ready too, whereas the value
    // listener is still at a single true.
    EXPECT_EQ(record.lines,
              QStringList({"browserState CefWebviewStatus.loading", "browserState CefWebviewStatus.ready",
                           "browserState CefWebviewStatus.ready"}));
    EXPECT_EQ(told, std::vector<bool>{true});
}

// The two calls carry different addresses, yet just one creation reaches the host and a single
// ready status ends both tasks.
TEST_F(Fixture, ASecondInitializeDuringTheCreationAwaitsTheRunningOne) {
    auto first = controller.initialize(false, QStringLiteral("https://127.0.0.1/a"));
    auto second = controller.initialize(false, QStringLiteral("https://127.0.0.1/b"));
    testsupport::drainEvents();
    host.push(1, state(1));
    testsupport::runTask(std::move(first));
    testsupport::runTask(std::move(second));
    EXPECT_EQ(host.creations.size(), 1u);
    EXPECT_EQ(host.count(QStringLiteral("petTexture")), 1);
    EXPECT_TRUE(controller.value());
}

TEST_F(Fixture, AControllerClosedDuringTheCreationEndsItsWaitersWithAnError) {
    // Before and after the host's answer: both waiters of each must end.
    for (const bool answered : {false, true}) {
        // A new registrar and host in each round, so the answered id is 1 again and nothing from
        // the previous round is left.
        platform::PluginRegistrar reg;
        ScriptedHost h(reg);
        auto ctl = std::make_unique<webpane::CefWebviewController>(reg, log);
        std::vector<std::string> failures;
        // Each waiter adds exactly one entry, "ready" or the error's text, so the list shows both
        // that it ended and how. A waiter that hangs leaves the list short.
        auto waiting = [](webpane::CefWebviewController& c,
                          std::vector<std::string>* out) -> QCoro::Task<void> {
            try {
                auto creating = c.initialize(false, QStringLiteral("https://127.0.0.1/card"));
                co_await std::move(creating);
                out->push_back("ready");
            } catch (const std::exception& error) {
                out->push_back(error.what());
            }
        };
        auto first = waiting(*ctl, &failures);
        auto second = waiting(*ctl, &failures);
        // In the first round the loop is not drained here, so the controller goes away with the
        // creation call still unanswered; in the second it already has its id and waits for ready.
        if (answered) {
            testsupport::drainEvents();
            ASSERT_EQ(ctl->browserId(), 1) << answered;
        }
        // From here on the reference c dangles in both coroutines. That is harmless to them
        // because, once resumed with the error, they touch only out. The drain afterwards lets
        // them run to their end.
        ctl.reset();
        testsupport::drainEvents();
        EXPECT_EQ(failures, std::vector<std::string>(2, "the browser was closed before it was ready"))
            << "answered " << answered;
    }
}

TEST_F(Fixture, AFailedCreationLeavesNoBrowserAndMayBeTriedAgain) {
    // One way a creation can fail, with the host's answer and the error the caller should see.
    struct Case {
        const char* name;
        platform::MethodOutcome answer;
        QString expectedCode; // empty: raised as not implemented
    };
    // The second answer is a success whose result is null: the call itself worked, but without an
    // id there is no browser, so it must fail with a code of the controller's own.
    const std::vector<Case> cases = {
        {"platform error", platform::MethodOutcome::error(QStringLiteral("no_gpu"), QStringLiteral("x")),
         QStringLiteral("no_gpu")},
        {"no browser id", platform::MethodOutcome::success(nullptr), QStringLiteral("no_browser_id")},
        {"not implemented", platform::MethodOutcome::notImplemented(), QString()},
    };
    for (const auto& c : cases) {
        platform::PluginRegistrar reg;
        ScriptedHost h(reg);
        webpane::CefWebviewController ctl(reg, log);
        // Only one answer is scripted, so the retry below gets the host's default one, which the
        // push to browser 1 relies on.
        h.creationAnswers = {c.answer};
        // Another page's browser 0: a creation that got no id must not listen to its events.
        h.serve(0);
        if (c.expectedCode.isEmpty()) {
            EXPECT_THROW(testsupport::runTask(ctl.initialize(false, QStringLiteral("u"))),
                         platform::MissingPluginException)
                << c.name;
        } else {
            // EXPECT_THROW would check only the type; catching the exception here also lets its
            // code be compared. ADD_FAILURE does not throw, so it reports the unexpected success
            // without landing in the catch.
            try {
                testsupport::runTask(ctl.initialize(false, QStringLiteral("u")));
                ADD_FAILURE() << c.name << ": the creation succeeded";
            } catch (const platform::PlatformException& error) {
                EXPECT_EQ(error.error().code, c.expectedCode) << c.name;
            }
        }
        EXPECT_FALSE(ctl.value()) << c.name;
        EXPECT_EQ(h.sinks.count(0), 0u) << c.name << ": listens on browser 0's events";
        // After a failed creation, commands are refused just as they are before the first one.
        EXPECT_THROW(testsupport::runTask(ctl.loadUrl(QStringLiteral("u"))), std::logic_error) << c.name;
        // The next try makes a new browser and succeeds.
        auto retry = ctl.initialize(false, QStringLiteral("u"));
        testsupport::drainEvents();
        // Two creations are expected because the failed attempt reached the host as well.
        ASSERT_EQ(h.creations.size(), 2u) << c.name;
        h.push(1, state(1));
        testsupport::runTask(std::move(retry));
        EXPECT_TRUE(ctl.value()) << c.name;
    }
}

// A browser whose renderer ends (or that shuts down) before its first ready status will never
// be ready: the creation fails, and the next initialize makes a new browser.
TEST_F(Fixture, ABrowserThatEndsBeforeItIsReadyFailsTheCreationAndANewOneIsMade) {
    for (const int ended : {2, 3}) {
        platform::PluginRegistrar reg;
        ScriptedHost h(reg);
        webpane::CefWebviewController ctl(reg, log);
        // Different ids for the two attempts let the test address events to the old browser and to
        // the new one separately.
        h.creationAnswers = {platform::MethodOutcome::success(1), platform::MethodOutcome::success(2)};
        auto first = ctl.initialize(false, QStringLiteral("https://127.0.0.1/card"));
        testsupport::drainEvents();
        ASSERT_EQ(ctl.browserId(), 1) << ended;
        // Loading comes first, so the failure is caused by the ending status and not by just any
        // status other than ready.
        h.push(1, state(0));
        h.push(1, state(ended));
        try {
            testsupport::runTask(std::move(first));
            ADD_FAILURE() << ended << ": the creation succeeded";
        } catch (const platform::PlatformException& error) {
            EXPECT_EQ(error.error().code, QStringLiteral("browser_ended")) << ended;
        }
        EXPECT_FALSE(ctl.value()) << ended;

        auto second = ctl.initialize(false, QStringLiteral("https://127.0.0.1/card"));
        testsupport::drainEvents();
        ASSERT_EQ(h.creations.size(), 2u) << ended;
        ASSERT_EQ(ctl.browserId(), 2) << ended;
        // The ended browser's late reports no longer reach the new creation.
        h.push(1, state(1));
        // Delivers the old browser's ready before the check; otherwise the value would be false
        // simply because nothing had arrived.
        testsupport::drainEvents();
        EXPECT_FALSE(ctl.value()) << ended;
        h.push(2, state(1));
        testsupport::runTask(std::move(second));
        EXPECT_TRUE(ctl.value()) << ended;
        // One call for two browsers: neither the ended browser nor its late ready caused one.
        EXPECT_EQ(h.count(QStringLiteral("petTexture")), 1) << ended;
    }
}

TEST_F(Fixture, CommandsGoToTheBrowsersOwnChannelOnlyOnceItExists) {
    using Command = QCoro::Task<void> (webpane::CefWebviewController::*)(QString);
    // Pairs a controller method with the channel method and argument it must produce. The pointer
    // type fits only commands that take one QString, so clearAllCookies is checked apart.
    struct Case {
        QString method;
        Command command;
        nlohmann::ordered_json sent;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("loadUrl"), &webpane::CefWebviewController::loadUrl, "arg"},
        {QStringLiteral("loadHTML"), &webpane::CefWebviewController::loadHTML, "arg"},
        {QStringLiteral("executeJavaScript"), &webpane::CefWebviewController::executeJavaScript, "arg"},
        {QStringLiteral("setToken"), &webpane::CefWebviewController::setToken, "arg"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(testsupport::runTask((controller.*c.command)(QStringLiteral("arg"))), std::logic_error)
            << c.method.toStdString();
    }
    EXPECT_THROW(testsupport::runTask(controller.clearAllCookies()), std::logic_error);
    // The refused commands must also have sent nothing, not merely thrown.
    EXPECT_TRUE(host.calls.empty());

    // An id other than the host's usual 1 shows that commands follow the answered id rather than a
    // fixed one.
    host.creationAnswers = {platform::MethodOutcome::success(3)};
    createReady();
    // Drops whatever the creation sent, so that index i below matches cases[i].
    host.calls.clear();
    for (const auto& c : cases) {
        testsupport::runTask((controller.*c.command)(QStringLiteral("arg")));
    }
    testsupport::runTask(controller.clearAllCookies());
    // Four commands from the table plus clearAllCookies make five calls, in the order they were
    // run.
    ASSERT_EQ(host.calls.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(host.calls[i].browser, 3);
        EXPECT_EQ(host.calls[i].method, cases[i].method);
        EXPECT_EQ(host.calls[i].argument, cases[i].sent);
    }
    EXPECT_EQ(host.calls.back().method, QStringLiteral("clearAllCookies"));
    EXPECT_TRUE(host.calls.back().argument.is_null());
}

TEST_F(Fixture, EventsBecomeTypedStreamElements) {
    createReady();
    StreamRecord record(controller);
    struct Case {
        const char* event;
        QStringList expected;
    };
    // Some rows are easy to misread. Hiding the popup gives two elements, the cleared size before
    // the flag. An unknown cursor name still gives an element, the basic cursor. A webMessage
    // value is a string that itself holds JSON: "[1,2]" parses but is not an object, so it yields
    // an error element just like "no json", while a value that is not a string at all yields
    // nothing.
    const std::vector<Case> cases = {
        {R"({"type":"browserEvent","value":1})", {"browserEvent CefWebviewEvent.cookiesCleared"}},
        {R"({"type":"browserEvent","value":3})", {"browserEvent CefWebviewEvent.accessTokenUpdated"}},
        {R"({"type":"loadingState","value":1})", {"loadingState CefPageLoadingState.navigationCompleted"}},
        {R"({"type":"browserState","value":3})", {"browserState CefWebviewStatus.shutdown"}},
        {R"({"type":"textSelectionReport","value":"picked"})", {"textSelectionReport picked"}},
        {R"({"type":"urlChanged","value":"https://127.0.0.1/x"})", {"urlChanged https://127.0.0.1/x"}},
        {R"({"type":"titleChanged","value":"Card"})", {"titleChanged Card"}},
        {R"({"type":"popupShow","value":false})", {"popupSize none", "popupShow false"}},
        {R"({"type":"popupShow","value":true})", {"popupShow true"}},
        {R"({"type":"popupSize","x":1,"y":2,"width":30,"height":40})", {"popupSize 1,2,30,40"}},
        {R"({"type":"cursorChanged","value":"zoomOut"})", {"cursorChanged zoomOut"}},
        {R"({"type":"cursorChanged","value":"pointer"})", {"cursorChanged basic"}},
        {R"({"type":"showContextMenu"})", {"showContextMenu true"}},
        {R"({"type":"webMessage","value":"{\"type\":\"missed_call\",\"n\":5}"})",
         {R"(webMessage {"type":"missed_call","n":5})"}},
        {R"({"type":"webMessage","value":"[1,2]"})", {"webMessage error"}},
        {R"({"type":"webMessage","value":"no json"})", {"webMessage error"}},
        {R"({"type":"webMessage","value":"{\"a\":[[[1]]]}"})", {R"(webMessage {"a":[[[1]]]})"}},
        // Unknown types and unreadable values change nothing.
        {R"({"type":"somethingNew","value":1})", {}},
        {R"({"type":"browserEvent","value":4})", {}},
        {R"({"type":"browserState","value":"1"})", {}},
        {R"({"type":"popupSize","x":1,"y":2,"width":30})", {}},
        {R"({"type":"titleChanged","value":5})", {}},
        {R"({"type":"webMessage","value":{"a":1}})", {}},
    };
    for (const auto& c : cases) {
        record.lines.clear();
        host.push(1, nlohmann::ordered_json::parse(c.event));
        // A well-formed event after each: the stream goes on after a bad one.
        host.push(1, nlohmann::ordered_json::parse(R"({"type":"titleChanged","value":"after"})"));
        testsupport::drainEvents();
        // Copied because the case is const. For popupShow false the full list is "popupSize none",
        // "popupShow false", "titleChanged after"; for an ignored event it is the last line alone,
        // which also proves the drain reached past it.
        QStringList expected = c.expected;
        expected << QStringLiteral("titleChanged after");
        EXPECT_EQ(record.lines, expected) << c.event;
    }
    EXPECT_TRUE(controller.value()) << "a shutdown status leaves the value as it is";
}

// The page decides how deep its message nests: one nested deeper than the program reads is
// refused as data that cannot be converted, without walking it (which would overflow the stack).
TEST_F(Fixture, AMessageNestedTooDeeplyIsRefusedAndTheStreamGoesOn) {
    createReady();
    std::vector<std::string> errors;
    QStringList heard;
    // Keeps errors and readable messages in separate lists. The exception_ptr has to be rethrown,
    // as that is the only way to reach its text.
    const auto sub = controller.webMessage().listen([&](const webpane::CefWebviewController::WebMessage& m) {
        if (const auto* error = std::get_if<std::exception_ptr>(&m)) {
            try {
                std::rethrow_exception(*error);
            } catch (const std::exception& e) {
                errors.push_back(e.what());
            }
        } else {
            heard << QString::fromStdString(std::get<nlohmann::ordered_json>(m).dump());
        }
    });
    // The brackets are balanced, so the text is well-formed JSON and depth is the only reason to
    // refuse it. With 10000 levels, x alone takes 20000 characters.
    for (const int levels : {10000, 60000}) {
        const std::string text = R"({"type":"campaign_end","message":{"id":1},"x":)" +
                                 std::string(levels, '[') + std::string(levels, ']') + "}";
        host.push(1, {{"type", "webMessage"}, {"value", text}});
    }
    // An ordinary message after the two refused ones; its id of 2 tells it apart from theirs.
    host.push(1, {{"type", "webMessage"}, {"value", R"({"type":"campaign_end","message":{"id":2}})"}});
    testsupport::drainEvents();
    // One error for each depth, both with the same text.
    EXPECT_EQ(errors, std::vector<std::string>(2, "Cannot convert the provided data from webview."));
    EXPECT_EQ(heard, QStringList{R"({"type":"campaign_end","message":{"id":2}})"});
}

TEST(CursorNames, EveryKnownNameGivesItsCursorAndOthersTheBasicOne) {
    // Walks the enum by number, which covers it only while the values run from 0 without gaps and
    // zoomOut stays last. A cursor added after zoomOut needs a new bound here.
    for (int i = 0; i <= static_cast<int>(webpane::SystemMouseCursor::zoomOut); ++i) {
        const auto cursor = static_cast<webpane::SystemMouseCursor>(i);
        EXPECT_EQ(webpane::getCursorByName(webpane::cursorName(cursor)), cursor) << i;
    }
    // Matching is exact: "zoomOut" is known, but a different case or a hyphen already falls back
    // to basic.
    for (const char* other : {"pointer", "", "ZoomOut", "zoom-out"}) {
        EXPECT_EQ(webpane::getCursorByName(QString::fromLatin1(other)), webpane::SystemMouseCursor::basic)
            << other;
    }
    // The round trip above would still pass if a name were misspelled the same way in both
    // directions, so one name is compared with a literal.
    EXPECT_EQ(webpane::cursorName(webpane::SystemMouseCursor::resizeUpRightDownLeft),
              QStringLiteral("resizeUpRightDownLeft"));
}

} // namespace
