/*
 * Drives event channels from both ends: FakeStream plays the plug-in that pushes through a sink,
 * and Received records what reaches a listener. A push only queues its event, so the tests call
 * drain() before they look for deliveries. The plug-in stream starts with the first listener and
 * stops with the last cancel. Subscriptions call back into both helpers, so these are declared
 * before the subscriptions and outlive them.
 */
#include "channel_test_support.h"
#include "platform/channels/plugin_registrar.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using platform::EventChannel;
using platform::EventSink;
using platform::EventSubscription;
using platform::PlatformError;
using platform::PluginRegistrar;
using platform::StreamHandler;
using json = nlohmann::ordered_json;

namespace {

// A plug-in stream that remembers its sink and counts starts and stops.
struct FakeStream {
    // Empty until the first listener starts the stream. Cancelling leaves it in place, so a test
    // can still push into a sink that has stopped.
    std::optional<EventSink> sink;
    int listens = 0;
    int cancels = 0;

    StreamHandler handler() {
        // Both callbacks hold this object's address, so it must not move or end while the channel
        // can still call them.
        return StreamHandler{[this](EventSink s) {
                                 ++listens;
                                 sink = s;
                             },
                             [this] { ++cancels; }};
    }
};

struct Received {
    std::vector<json> events;
    std::vector<PlatformError> errors;

    // The caller must keep the result, since destroying it cancels the listening. Several
    // subscriptions may feed one recorder.
    EventSubscription listen(const EventChannel& channel) {
        return channel.listen([this](const json& e) { events.push_back(e); },
                              [this](const PlatformError& e) { errors.push_back(e); });
    }
};

class EventChannelTest : public ::testing::Test {
protected:
    PluginRegistrar registrar;
    // Declared after the registrar because its initializer uses it.
    EventChannel channel = registrar.eventChannel(QStringLiteral("webpane/3/events"));
    FakeStream stream;

    void SetUp() override { channel.setStreamHandler(stream.handler()); }
};

TEST_F(EventChannelTest, EventsAndErrorsReachPresentListenersFromTheEventLoop) {
    Received first;
    Received second;
    auto a = first.listen(channel);
    auto b = second.listen(channel);
    // The sink arrives inside listen() itself, without a drain; stop here if not, as the pushes
    // below dereference it.
    ASSERT_TRUE(stream.sink);
    EXPECT_EQ(stream.listens, 1); // one plug-in stream for all listeners

    stream.sink->success(json{{"type", "browserState"}, {"value", 1}});
    // An error does not end the stream: the event pushed after it must still arrive.
    stream.sink->error(QStringLiteral("E"), QStringLiteral("bad message"));
    stream.sink->success(json{{"type", "urlChanged"}, {"value", "about:blank"}});
    EXPECT_TRUE(first.events.empty()); // never inside the push

    channeltest::drain();
    const std::vector<json> expected = {json{{"type", "browserState"}, {"value", 1}},
                                        json{{"type", "urlChanged"}, {"value", "about:blank"}}};
    EXPECT_EQ(first.events, expected);
    EXPECT_EQ(second.events, expected);
    ASSERT_EQ(first.errors.size(), 1u);
    EXPECT_EQ(first.errors[0].code, QStringLiteral("E"));
    EXPECT_EQ(second.errors.size(), 1u);
}

TEST_F(EventChannelTest, OnlyListenersPresentAtThePushGetTheEvent) {
    Received early;
    Received late;
    Received leaving;
    auto a = early.listen(channel);
    auto c = leaving.listen(channel);
    // The receivers of 1 are settled here: early and leaving.
    stream.sink->success(1);
    auto b = late.listen(channel); // after the push: does not get 1
    c.cancel();                    // before the delivery: does not get 1 either
    stream.sink->success(2);
    channeltest::drain();

    EXPECT_EQ(early.events, (std::vector<json>{1, 2}));
    EXPECT_EQ(late.events, (std::vector<json>{2}));
    EXPECT_TRUE(leaving.events.empty());
}

TEST_F(EventChannelTest, LastCancelStopsThePluginStreamAndItsSink) {
    Received received;
    // Optionals let the test destroy a subscription at a chosen moment.
    std::optional<EventSubscription> a{received.listen(channel)};
    std::optional<EventSubscription> b{received.listen(channel)};
    // Copied, because the restart below overwrites stream.sink.
    const EventSink firstSink = *stream.sink;

    a.reset(); // destroying a subscription cancels it
    EXPECT_EQ(stream.cancels, 0);
    EXPECT_TRUE(firstSink.isActive());
    b->cancel();
    EXPECT_EQ(stream.cancels, 1);
    EXPECT_FALSE(firstSink.isActive());
    EXPECT_FALSE(b->isActive());

    firstSink.success(1); // dropped: nobody listens
    // Listening again after the count fell to zero starts the plug-in stream a second time and
    // hands it a fresh sink.
    auto again = received.listen(channel);
    EXPECT_EQ(stream.listens, 2);
    firstSink.success(2);    // the old sink stays dead after a restart
    stream.sink->success(3); // the new one delivers
    channeltest::drain();
    EXPECT_EQ(received.events, (std::vector<json>{3}));
}

TEST_F(EventChannelTest, ListenerMayCancelItselfDuringDelivery) {
    std::vector<json> seen;
    // Declared first so that the callback can refer to it; it is assigned before any delivery,
    // which waits for the drain.
    EventSubscription subscription;
    subscription = channel.listen([&](const json& e) {
        seen.push_back(e);
        subscription.cancel();
    });
    stream.sink->success(1);
    // Already queued for this listener when it handles 1, yet its cancel must hold 2 back as well.
    stream.sink->success(2);
    channeltest::drain();
    EXPECT_EQ(seen, (std::vector<json>{1}));
    EXPECT_EQ(stream.cancels, 1);
}

TEST_F(EventChannelTest, ReplacedHandlerRestartsTheStreamForPresentListeners) {
    // Before the listener: its end cancels the replacement's stream.
    FakeStream replacement;
    Received received;
    auto a = received.listen(channel);
    // Swapping handlers cancels the old stream and starts the new one at once; the listener does
    // not have to listen again.
    channel.setStreamHandler(replacement.handler());
    EXPECT_EQ(stream.cancels, 1);
    EXPECT_EQ(replacement.listens, 1);
    // Pushed into the replaced stream's sink, so 1 is dropped and only 2 arrives.
    stream.sink->success(1);
    replacement.sink->success(2);
    channeltest::drain();
    EXPECT_EQ(received.events, (std::vector<json>{2}));
}

TEST(EventChannel, ChannelNobodyServesDeliversNothingUntilAHandlerComes) {
    PluginRegistrar registrar;
    FakeStream stream; // before the listener, whose end cancels its stream
    Received received;
    // The channel handle is a temporary; the subscription stays in force without it.
    auto a = received.listen(registrar.eventChannel(QStringLiteral("webpane/9/events")));
    channeltest::drain();
    EXPECT_TRUE(received.events.empty());
    EXPECT_TRUE(received.errors.empty());

    // A second handle with the same name reaches the same channel, and setting the handler starts
    // the stream for the listener already waiting.
    registrar.eventChannel(QStringLiteral("webpane/9/events")).setStreamHandler(stream.handler());
    ASSERT_TRUE(stream.sink);
    stream.sink->success("late");
    channeltest::drain();
    EXPECT_EQ(received.events, (std::vector<json>{"late"}));
}

TEST(EventChannel, EventsQueuedWhenTheRegistrarGoesAreDropped) {
    auto registrar = std::make_unique<PluginRegistrar>();
    const EventChannel channel = registrar->eventChannel(QStringLiteral("e"));
    FakeStream stream;
    channel.setStreamHandler(stream.handler());
    Received received;
    auto a = received.listen(channel);
    stream.sink->success(1);
    // The event is queued but undelivered at this point; it goes with the registrar, which also
    // deactivates the sink.
    registrar.reset();
    channeltest::drain();
    EXPECT_TRUE(received.events.empty());
    EXPECT_FALSE(stream.sink->isActive());
    a.cancel(); // harmless without the registrar
}

} // namespace
