/*
 * Checks how Broadcast hands events to its listeners: add() queues, and a later turn of the event
 * loop delivers. Each test therefore listens, adds, calls turnEventLoop() and compares what the
 * callbacks recorded.
 */
#include "state_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace platform;
using namespace statetest;

// Event 1 is queued for early and removed, event 2 for early and late. Cancelling before the loop
// turns also takes away the already queued event 1, so "removed 1" does not appear.
TEST(Broadcast, DeliversQueuedToTheListenersPresentAtAdd) {
    RecordingLogger log;
    Broadcast<QString> stream(log, QStringLiteral("incomingCallStream"));
    std::vector<std::string> seen;
    Subscription early = stream.listen([&](const QString& e) { seen.push_back("early " + e.toStdString()); });
    Subscription removed =
        stream.listen([&](const QString& e) { seen.push_back("removed " + e.toStdString()); });
    stream.add(QStringLiteral("1"));
    Subscription late = stream.listen([&](const QString& e) { seen.push_back("late " + e.toStdString()); });
    removed.cancel();
    stream.add(QStringLiteral("2"));
    EXPECT_TRUE(seen.empty()); // nothing before the event loop runs
    turnEventLoop();
    EXPECT_EQ(seen, (std::vector<std::string>{"early 1", "early 2", "late 2"}));
}

TEST(Broadcast, ListenerFailuresAreLoggedAndDroppedStreamsDeliverNothing) {
    RecordingLogger log;
    std::vector<int> seen;
    {
        Broadcast<int> stream(log, QStringLiteral("errorStream"));
        // Registered first, so its exception comes before the good listener's turn, which must
        // still receive 1.
        Subscription bad = stream.listen([](const int&) { throw std::runtime_error("no view"); });
        Subscription good = stream.listen([&](const int& e) { seen.push_back(e); });
        stream.add(1);
        turnEventLoop();
        stream.add(2); // still queued when the stream goes
    }
    turnEventLoop();
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(log.errors, QStringList{QStringLiteral("listener of errorStream failed: no view")});
}

TEST(Broadcast, AListenerMayDestroyTheStream) {
    RecordingLogger log;
    auto stream = std::make_unique<Broadcast<int>>(log);
    std::vector<int> seen;
    // Captures the owning pointer by reference and destroys the stream from inside its own
    // delivery. Both subscriptions outlive it.
    Subscription first = stream->listen([&](const int& e) {
        seen.push_back(e);
        stream.reset();
    });
    Subscription second = stream->listen([&](const int& e) { seen.push_back(e * 10); });
    stream->add(1);
    stream->add(2);
    turnEventLoop();
    EXPECT_EQ(seen, (std::vector<int>{1, 10})); // the round in progress ends, the next event is dropped
}
