// Change delivery: only on change, order with re-entrant publishes, subscriptions dropped
// during a delivery, selectors, listener failures.
#include "state_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace platform;
using namespace statetest;

namespace {

// The null journal means the notifier records nothing about its life, and start stays at its
// default 0. That is why the first add(1) in these tests reads as 0>1.
const NotifierProvider<CounterNotifier> counterProvider{
    "counterProvider", [](Ref& ref) { return std::make_unique<CounterNotifier>(ref, nullptr, "counter"); }};

// Equality covers both fields, so a publish that moves nothing but seconds still counts as a
// change of the whole value. The selector test depends on this.
struct Presence {
    QString statusText;
    int seconds = 0;
    bool operator==(const Presence&) const = default;
};
const StateProvider<Presence> presenceProvider{"presenceProvider", [](Ref&) { return Presence{}; }};

// Puts the listener and both values into one string, so a single vector shows order and content:
// "first" with 0 and 1 gives "first:0>1".
std::string change(const char* who, const Counter& previous, const Counter& next) {
    return std::string(who) + ":" + std::to_string(previous.value) + ">" + std::to_string(next.value);
}

} // namespace

TEST(Notification, OnlyRealChangesAreDelivered) {
    StateHolder<QString> holder{QStringLiteral("a")};
    std::vector<QString> seen;
    Subscription s = holder.addListener([&](const QString&, const QString& next) { seen.push_back(next); });
    // Equal to the initial value, so nothing is delivered. The second "b" below is dropped in the
    // same way.
    holder.setState(QStringLiteral("a"));
    holder.setState(QStringLiteral("b"));
    holder.setState(QStringLiteral("b"));
    // The function receives the current "b" and returns "bc", which differs and so reaches the
    // listener as the second entry.
    holder.update([](const QString& v) { return v + QStringLiteral("c"); });
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("b"), QStringLiteral("bc")}));
}

TEST(Notification, ReentrantPublishIsDeliveredAfterTheRunningRound) {
    // The first listener publishes again on the first change, at the container level and on
    // a bare notifier: the round in progress finishes, then the new change goes to everyone.
    const std::vector<std::string> expected = {"first:0>1", "second:0>1", "third:0>1",
                                               "first:1>2", "second:1>2", "third:1>2"};
    {
        Fixture f;
        auto c = f.make();
        std::vector<std::string> order;
        CounterNotifier& counter = c->notifier(counterProvider);
        // Starts at a value the counter never takes here, so a second listener that never ran
        // would show up.
        int seenInSecond = -1;
        Subscription a = c->listen(counterProvider, [&](const Counter& p, const Counter& n) {
            order.push_back(change("first", p, n));
            // Without this condition the listener would answer its own change 1>2 with another
            // publish, and the rounds would not end.
            if (n.value == 1) {
                // Runs in the middle of the round 0>1. The state becomes 2 at once, but the second
                // and third listeners still receive 0>1 before anyone hears 1>2.
                counter.add(1);
            }
        });
        Subscription b = c->listen(counterProvider, [&](const Counter& p, const Counter& n) {
            order.push_back(change("second", p, n));
            seenInSecond = counter.state().value; // already the newest
        });
        Subscription d = c->listen(counterProvider, [&](const Counter& p, const Counter& n) {
            order.push_back(change("third", p, n));
        });
        counter.add(1);
        EXPECT_EQ(order, expected);
        EXPECT_EQ(seenInSecond, 2);
        EXPECT_EQ(c->read(counterProvider).value, 2);
    }
    {
        StateHolder<Counter> holder{Counter{0}};
        std::vector<std::string> order;
        Subscription a = holder.addListener([&](const Counter& p, const Counter& n) {
            order.push_back(change("first", p, n));
            if (n.value == 1) {
                holder.setState(Counter{2});
            }
        });
        Subscription b = holder.addListener(
            [&](const Counter& p, const Counter& n) { order.push_back(change("second", p, n)); });
        Subscription d = holder.addListener(
            [&](const Counter& p, const Counter& n) { order.push_back(change("third", p, n)); });
        holder.setState(Counter{1});
        EXPECT_EQ(order, expected);
    }
}

// Three listeners note their index when called, and one of them drops a subscription while the
// first change is being delivered. A later listener that is dropped misses that same round, while
// an earlier one has already run and is missing from the second round only.
TEST(Notification, SubscriptionsDroppedDuringADelivery) {
    struct Case {
        const char* name;
        int dropper; // index of the listener that drops
        int dropped; // index of the subscription it drops
        // Indexes of the listeners called, in order, by the add(1) during which the drop happens.
        // With dropper 0 and dropped 2 this is {0, 1}, as listener 2 is gone before its turn.
        std::vector<int> firstRound;
        std::vector<int> secondRound;
    };
    const Case cases[] = {
        {"its own", 1, 1, {0, 1, 2}, {0, 2}},
        {"a later one", 0, 2, {0, 1}, {0, 1}},
        {"an earlier one", 2, 0, {0, 1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto container = f.make();
        std::vector<int> calls;
        // Sized up front because the listeners reach into this vector by reference and overwrite
        // an element during delivery.
        std::vector<Subscription> subs(3);
        for (int i = 0; i < 3; ++i) {
            // The index is captured by value since the loop variable moves on, while the other
            // captures refer to locals that live through both rounds.
            subs[i] = container->listen(counterProvider, [&, i](const Counter&) {
                calls.push_back(i);
                if (i == c.dropper) {
                    // Assigning an empty Subscription ends the one stored there. In the "its own"
                    // case that is the subscription whose callback is running right now. In the
                    // second round a remaining dropper just replaces an empty one.
                    subs[c.dropped] = Subscription();
                }
            });
        }
        container->notifier(counterProvider).add(1);
        EXPECT_EQ(calls, c.firstRound);
        calls.clear();
        container->notifier(counterProvider).add(1);
        EXPECT_EQ(calls, c.secondRound);
    }
}

TEST(Notification, AListenerAddedDuringADeliveryStartsWithTheNextChange) {
    Fixture f;
    auto c = f.make();
    std::vector<int> late;
    Subscription added;
    Subscription adder = c->listen(counterProvider, [&](const Counter&) {
        // Keeps it to one added listener. Without the check the second change would replace the
        // subscription with a new one, and the late listener would be swapped out in the round
        // that should reach it.
        if (!added.active()) {
            added = c->listen(counterProvider, [&](const Counter& n) { late.push_back(n.value); });
        }
    });
    c->notifier(counterProvider).add(1);
    // The change to 1 was already being delivered when the listener joined, so it hears nothing
    // until the change to 2.
    EXPECT_TRUE(late.empty());
    c->notifier(counterProvider).add(1);
    EXPECT_EQ(late, std::vector<int>{2});
}

TEST(Notification, SelectorFiresOnlyWhenItsPartChanges) {
    Fixture f;
    auto c = f.make();
    std::vector<std::pair<QString, QString>> texts;
    Subscription s = c->listen(
        presenceProvider, [](const Presence& p) { return p.statusText; },
        [&](const QString& previous, const QString& next) { texts.emplace_back(previous, next); });
    auto& holder = c->notifier(presenceProvider);
    // All five differ from the value before them as a Presence, but the text changes just twice:
    // from empty to "Online" and from "Online" to "busy".
    const std::vector<Presence> publishes = {
        {QStringLiteral("Online"), 0}, {QStringLiteral("Online"), 1}, {QStringLiteral("Online"), 2},
        {QStringLiteral("busy"), 0},   {QStringLiteral("busy"), 1},
    };
    for (const Presence& p : publishes) {
        holder.setState(p);
    }
    const std::vector<std::pair<QString, QString>> expected = {
        {QString(), QStringLiteral("Online")}, {QStringLiteral("Online"), QStringLiteral("busy")}};
    EXPECT_EQ(texts, expected);
}

TEST(Notification, FireImmediatelyDeliversTheCurrentValueFirst) {
    Fixture f;
    auto c = f.make();
    // Published before anyone listens, so the immediate delivery has to show 5 and not the initial
    // 0.
    c->notifier(counterProvider).add(5);
    std::vector<std::string> seen;
    // There is no earlier value to report on the immediate call, so previous and next are both the
    // current one: "whole:5>5".
    Subscription whole = c->listen(
        counterProvider, [&](const Counter& p, const Counter& n) { seen.push_back(change("whole", p, n)); },
        ListenOptions{.fireImmediately = true});
    // Integer division keeps the tens: 5 and 6 both give 0, 11 gives 1. The change to 6 therefore
    // adds no "tens" entry, and the change to 11 adds "tens:1" after "whole:6>11", in subscription
    // order.
    Subscription part = c->listen(
        counterProvider, [](const Counter& v) { return v.value / 10; },
        [&](int, int tens) { seen.push_back("tens:" + std::to_string(tens)); }, {.fireImmediately = true});
    c->notifier(counterProvider).add(1);
    c->notifier(counterProvider).add(5);
    EXPECT_EQ(seen, (std::vector<std::string>{"whole:5>5", "tens:0", "whole:5>6", "whole:6>11", "tens:1"}));
}

TEST(Notification, AFailingListenerIsLoggedAndTheOthersRun) {
    Fixture f;
    auto c = f.make();
    int reached = 0;
    // Subscribed first, so its exception is thrown before the good listener has had its turn.
    Subscription bad =
        c->listen(counterProvider, [](const Counter&) { throw std::runtime_error("view gone"); });
    Subscription good = c->listen(counterProvider, [&](const Counter&) { ++reached; });
    c->notifier(counterProvider).add(1);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(f.log.errors, QStringList{QStringLiteral("listener of counterProvider failed: view gone")});
}

TEST(Notification, ANotifierReplacedByItsOwnPublishReturnsSafely) {
    // A listener invalidates the provider whose notifier is publishing: the old notifier stays
    // alive until the event loop runs, so the publishing call returns normally.
    Fixture f;
    auto c = f.make();
    // This reference is used after the provider has been invalidated, which works only as long as
    // the event loop has not run.
    CounterNotifier& old = c->notifier(counterProvider);
    int calls = 0;
    Subscription s = c->listen(counterProvider, [&](const Counter&) {
        // The rebuild from 3 back to 0 calls this listener again. Invalidating on that call too
        // would start another rebuild.
        if (++calls == 1) {
            c->invalidate(counterProvider);
        }
    });
    old.add(3);
    old.add(1);          // the retired notifier is detached: nobody hears this
    EXPECT_EQ(calls, 2); // the change 3 and the rebuild back to 0
    EXPECT_EQ(c->read(counterProvider).value, 0);
    // Comparing addresses means something here because the old notifier still exists, so the new
    // one cannot have been placed at the same address.
    EXPECT_NE(&c->notifier(counterProvider), &old);
    // Lets the deferred release of the old notifier happen inside the test. The reference must not
    // be used after this line.
    turnEventLoop();
}

TEST(Notification, SubscriptionsOutlivingTheirContainerAreHarmless) {
    Fixture f;
    auto c = f.make();
    Subscription s = c->listen(counterProvider, [](const Counter&) {});
    // Destroys the container while the subscription is still held, so the cancel() below has
    // nothing left to detach from.
    c.reset();
    s.cancel();
    EXPECT_FALSE(s.active());
}
