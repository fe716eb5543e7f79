// A request sent from a widget's task is aborted when the widget goes, and the task never
// touches the widget again.
#include "platform/async/owned_page.h"
#include "platform/async/owned_task.h"
#include "platform/rest/rest_error.h"
#include "rest_test_support.h"

#include <QTest>

using namespace platform;
using namespace resttest;
using asynctest::Journal;

namespace {

// Sends one request and notes the outcome in the journal. The parameters are taken by value so
// that the coroutine frame owns the request and a share of the journal; the client is a bare
// pointer and must outlive the task's use of it. The error is thrown on so that the awaiting task
// ends too, without going on to its "after" step.
QCoro::Task<void> sendProbe(RestClient* client, RestRequest request, Journal journal) {
    try {
        auto sending = client->send(std::move(request));
        const RestResponse response = co_await std::move(sending);
        journal->push_back("answered " + std::to_string(response.status));
    } catch (const RestError& e) {
        journal->push_back(e.kind() == RestErrorKind::cancelled ? "aborted" : "failed");
        throw;
    }
}

class OwnedRequestTest : public RestFixture {};

TEST_F(OwnedRequestTest, WidgetDestroyedWhileItsRequestRunsAbortsIt) {
    signInDemo();
    // Longer than both waits below together, so the scripted answer cannot be what ends the
    // request.
    server.script("GET", "/webapi/domain/settings",
                  fakepbx::ScriptedAnswer::delayed(std::chrono::seconds(30)));
    // Shared, because the tasks go on writing to it after the page has been destroyed.
    auto journal = std::make_shared<std::vector<std::string>>();
    auto page = std::make_unique<asynctest::Page>();
    spawnFor(page.get(),
             page->awaitThenShow(
                 [&] {
                     return sendProbe(client.get(),
                                      request(HttpMethod::get, QStringLiteral("/domain/settings")), journal);
                 },
                 journal),
             log);
    // The page may go only once the request has reached the server; otherwise the test would cover
    // a request that was never sent.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.requestCount() >= 1; }, 10000));
    page.reset();
    // Bounded: without the abort the answer would only come after the scripted delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return journal->size() >= 3; }, 10000)) << journal->size();
    // Lets queued events run, so that a late entry from a task that wrongly went on would still
    // show in the comparison.
    testsupport::drainEvents();
    // There is no "after": the task was not resumed past its await, and "frame gone" shows that
    // its coroutine frame was destroyed as well.
    EXPECT_EQ(*journal, (std::vector<std::string>{"before", "aborted", "frame gone"}));
}

TEST_F(OwnedRequestTest, LivingWidgetGetsTheAnswer) {
    signInDemo();
    auto journal = std::make_shared<std::vector<std::string>>();
    auto page = std::make_unique<asynctest::Page>();
    spawnFor(page.get(),
             page->awaitThenShow(
                 [&] {
                     return sendProbe(client.get(),
                                      request(HttpMethod::get, QStringLiteral("/domain/settings")), journal);
                 },
                 journal),
             log);
    ASSERT_TRUE(QTest::qWaitFor([&] { return journal->size() >= 4; }, 10000)) << journal->size();
    // The counterpart of the aborted run: the task goes on to "after", and its frame is destroyed
    // only once it has finished.
    EXPECT_EQ(*journal, (std::vector<std::string>{"before", "answered 200", "after", "frame gone"}));
    EXPECT_EQ(page->windowTitle(), QStringLiteral("done"));
}

} // namespace
