/*
 * Follows method calls from the caller to a plug-in handler and back. invokeMethod() only queues
 * the call; the handler is looked up and run from the event loop, and its result, its exception or
 * its absence becomes a MethodOutcome. The reply passes through the event loop too, so the caller
 * never resumes inside plug-in code. Tests await a task to run it to the end, or drain a single
 * round to stop while a handler is still suspended.
 */
#include "channel_test_support.h"
#include "platform/channels/missing_plugin_exception.h"
#include "platform/channels/platform_exception.h"
#include "platform/channels/plugin_registrar.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <coroutine>
#include <stdexcept>
#include <utility>
#include <vector>

using platform::MethodChannel;
using platform::MethodOutcome;
using platform::PlatformError;
using platform::PluginRegistrar;
using json = nlohmann::ordered_json;

namespace {

// One row of the outcome table: what to register, what to call and what must come back.
struct OutcomeCase {
    const char* name;
    MethodChannel::Handler handler; // registered for "m" on channel "c"; empty registers nothing
    const char* channel;
    const char* method;
    MethodOutcome expected;
};

TEST(MethodChannel, AnswersEachKindOfOutcome) {
    // Each call carries {"x": 5}. The first handler returns args["x"], so its answer of 5 also
    // proves that the arguments arrive intact.
    const std::vector<OutcomeCase> cases = {
        {"value",
         [](json args) -> QCoro::Task<MethodOutcome> { co_return MethodOutcome::success(args["x"]); }, "c",
         "m", MethodOutcome::success(5)},
        {"null value", [](json) -> QCoro::Task<MethodOutcome> { co_return MethodOutcome{}; }, "c", "m",
         MethodOutcome::success(nullptr)},
        {"platform error",
         [](json) -> QCoro::Task<MethodOutcome> {
             // The details travel with the code and message, and the comparison covers all three.
             co_return MethodOutcome::error(QStringLiteral("E1"), QStringLiteral("broken"), json{{"k", 1}});
         },
         "c", "m", MethodOutcome::error(QStringLiteral("E1"), QStringLiteral("broken"), json{{"k", 1}})},
        {"not implemented",
         [](json) -> QCoro::Task<MethodOutcome> { co_return MethodOutcome::notImplemented(); }, "c", "m",
         MethodOutcome::notImplemented()},
        {"thrown platform exception",
         [](json) -> QCoro::Task<MethodOutcome> {
             throw platform::PlatformException(
                 PlatformError{QStringLiteral("E2"), QStringLiteral("no"), nullptr});
             // Never reached, but it makes the lambda a coroutine. Without it the exception would
             // leave the handler call directly instead of being stored in the task.
             co_return MethodOutcome{};
         },
         "c", "m", MethodOutcome::error(QStringLiteral("E2"), QStringLiteral("no"))},
        {"thrown missing plug-in",
         [](json) -> QCoro::Task<MethodOutcome> {
             // A handler may disclaim a call this way; the caller sees the same outcome as for a
             // method without a handler.
             throw platform::MissingPluginException(QStringLiteral("gone"));
             co_return MethodOutcome{};
         },
         "c", "m", MethodOutcome::notImplemented()},
        {"other exception",
         [](json) -> QCoro::Task<MethodOutcome> {
             // Exceptions without a code of their own get the code "error", with what() as the
             // message.
             throw std::runtime_error("disk on fire");
             co_return MethodOutcome{};
         },
         "c", "m", MethodOutcome::error(QStringLiteral("error"), QStringLiteral("disk on fire"))},
        {"method without handler", [](json) -> QCoro::Task<MethodOutcome> { co_return MethodOutcome{}; }, "c",
         "other", MethodOutcome::notImplemented()},
        {"channel nobody serves", {}, "c", "m", MethodOutcome::notImplemented()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh registrar for each row, so that no handler carries over into the rows that
        // expect none.
        PluginRegistrar registrar;
        if (c.handler) {
            registrar.methodChannel(QStringLiteral("c")).setMethodHandler(QStringLiteral("m"), c.handler);
        }
        // The channel is fetched again by name, and the call must find the handler set through the
        // earlier handle.
        auto task = registrar.methodChannel(QString::fromLatin1(c.channel))
                        .invokeMethod(QString::fromLatin1(c.method), json{{"x", 5}});
        EXPECT_EQ(channeltest::await(task), c.expected);
    }
}

TEST(MethodChannel, HandlerAndReplyRunOnlyFromTheEventLoop) {
    PluginRegistrar registrar;
    int handled = 0;
    json seenArguments;
    registrar.methodChannel(QStringLiteral("parlokit"))
        .setMethodHandler(QStringLiteral("RendererRegisterTexture"),
                          [&](json args) -> QCoro::Task<MethodOutcome> {
                              ++handled;
                              seenArguments = args;
                              co_return MethodOutcome::success(42); // answers at once
                          });

    auto task = registrar.methodChannel(QStringLiteral("parlokit"))
                    .invokeMethod(QStringLiteral("RendererRegisterTexture"),
                                  QStringLiteral("camera://front").toStdString());
    // Nothing has turned the event loop yet, so even a handler that answers at once has not
    // started.
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(task.isReady());

    const MethodOutcome outcome = channeltest::await(task);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(seenArguments, json("camera://front"));
    ASSERT_TRUE(outcome.isSuccess());
    EXPECT_EQ(outcome.value(), json(42));
    // Checked separately because nlohmann compares 42 and 42.0 as equal; the reply must keep its
    // integer type.
    EXPECT_TRUE(outcome.value().is_number_integer());
}

// A suspension point the test opens by hand, standing for a plug-in that
// answers from its own code (a callback, a signal). The awaiter only points at
// it: awaiters may be copied into the coroutine frame.
struct Gate {
    // The suspended handler; empty before it reaches the gate and again once the gate opens.
    std::coroutine_handle<> waiting;

    struct Awaiter {
        Gate* gate;
        // Never ready, so co_await suspends every time, even if open() was called earlier.
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const noexcept { gate->waiting = handle; }
        void await_resume() const noexcept {}
    };
    // The awaiter holds this gate's address, so the gate must stay in place while a coroutine
    // waits on it.
    Awaiter wait() { return Awaiter{this}; }
    // Empties the field before resuming, because the coroutine may finish, or wait here again and
    // store a new handle, inside resume(). Someone must be waiting: resuming an empty handle is
    // undefined.
    void open() { std::exchange(waiting, {}).resume(); }
};

TEST(MethodChannel, ReplyNeverRunsTheCallerInsideThePluginsCode) {
    PluginRegistrar registrar;
    const MethodChannel channel = registrar.methodChannel(QStringLiteral("webpane/1"));
    Gate gate;
    channel.setMethodHandler(QStringLiteral("loadUrl"), [&gate](json) -> QCoro::Task<MethodOutcome> {
        co_await gate.wait();
        co_return MethodOutcome::success(nullptr);
    });
    bool replied = false;
    // Named, not a temporary: the coroutine reads its captures after suspending.
    const auto call = [&]() -> QCoro::Task<> {
        co_await channel.invokeMethod(QStringLiteral("loadUrl"), "about:blank");
        replied = true;
    };
    // QCoro tasks start at once, so this runs up to the co_await and leaves the call queued.
    auto caller = call();
    // One round lets the handler start and reach the gate; the assertion below guards open()
    // against an empty handle.
    channeltest::drain(1);
    ASSERT_TRUE(gate.waiting);
    gate.open();           // the handler finishes inside this call...
    EXPECT_FALSE(replied); // ...but the caller goes on only from the event loop
    // Turns the event loop until the caller has its reply and finishes.
    QCoro::waitFor(caller);
    EXPECT_TRUE(replied);
}

TEST(MethodChannel, ReplyOfAHandlerThatWaitsArrivesWhenItFinishes) {
    PluginRegistrar registrar;
    const MethodChannel channel = registrar.methodChannel(QStringLiteral("webpane"));
    channel.setMethodHandler(QStringLiteral("slow"), [](json) -> QCoro::Task<MethodOutcome> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return MethodOutcome::success("slow");
    });
    channel.setMethodHandler(QStringLiteral("fast"), [](json) -> QCoro::Task<MethodOutcome> {
        co_return MethodOutcome::success("fast");
    });

    std::vector<std::string> order;
    // Named for the same reason as above: the captures are read after the reply. The method name
    // is taken by value, so the coroutine keeps its own copy.
    const auto record = [&](QString method) -> QCoro::Task<> {
        order.push_back((co_await channel.invokeMethod(method)).value().get<std::string>());
    };
    // Both calls are queued before the event loop turns, slow first. The fast handler answers
    // while the slow one sleeps for 20 ms, so replies come in order of completion, not of calling.
    auto slow = record(QStringLiteral("slow"));
    auto fast = record(QStringLiteral("fast"));
    // Waiting for the slow call first does not affect the recorded order, since the loop serves
    // both calls meanwhile.
    QCoro::waitFor(slow);
    QCoro::waitFor(fast);
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
}

// invokeMethodOrThrow() returns the bare value on success and turns the other two outcomes into
// exceptions: an error into PlatformException with its code, message and details, and a missing
// handler into MissingPluginException.
TEST(MethodChannel, OrThrowRaisesTheAnswerKinds) {
    PluginRegistrar registrar;
    const MethodChannel channel = registrar.methodChannel(QStringLiteral("webpane"));
    channel.setMethodHandler(QStringLiteral("createBrowser"),
                             [](json) -> QCoro::Task<MethodOutcome> { co_return MethodOutcome::success(7); });
    channel.setMethodHandler(QStringLiteral("fail"), [](json) -> QCoro::Task<MethodOutcome> {
        co_return MethodOutcome::error(QStringLiteral("E"), QStringLiteral("refused"), json{{"why", "x"}});
    });

    EXPECT_EQ(channeltest::await(channel.invokeMethodOrThrow(QStringLiteral("createBrowser"))), json(7));

    try {
        channeltest::await(channel.invokeMethodOrThrow(QStringLiteral("fail")));
        // Reached only if the call returned normally, which would otherwise let the test pass
        // without checking anything.
        ADD_FAILURE() << "no exception";
    } catch (const platform::PlatformException& e) {
        EXPECT_EQ(e.error(),
                  (PlatformError{QStringLiteral("E"), QStringLiteral("refused"), json{{"why", "x"}}}));
    }

    try {
        // No handler has this name, so the message must identify both the method and the channel.
        channeltest::await(channel.invokeMethodOrThrow(QStringLiteral("getPlatformVersion")));
        ADD_FAILURE() << "no exception";
    } catch (const platform::MissingPluginException& e) {
        EXPECT_STREQ(e.what(), "No implementation found for method getPlatformVersion on channel webpane");
    }
}

TEST(MethodChannel, HandlerReplacedOrRemovedWhileACallIsQueued) {
    PluginRegistrar registrar;
    const MethodChannel channel = registrar.methodChannel(QStringLiteral("c"));
    channel.setMethodHandler(QStringLiteral("m"),
                             [](json) -> QCoro::Task<MethodOutcome> { co_return MethodOutcome::success(1); });

    // The handler in place when the call reaches the plug-in answers it.
    auto replaced = channel.invokeMethod(QStringLiteral("m"));
    // Replaced while the call is still queued, so the answer is 2 although 1 was registered when
    // the call was made.
    channel.setMethodHandler(QStringLiteral("m"),
                             [](json) -> QCoro::Task<MethodOutcome> { co_return MethodOutcome::success(2); });
    EXPECT_EQ(channeltest::await(replaced), MethodOutcome::success(2));

    auto removed = channel.invokeMethod(QStringLiteral("m"));
    // The queued call now finds no handler; it must still complete, not leave its caller waiting.
    channel.removeMethodHandlers();
    EXPECT_EQ(channeltest::await(removed), MethodOutcome::notImplemented());
}

TEST(MethodChannel, RegistrarGoneWhileAHandlerRunsStillAnswers) {
    auto registrar = std::make_unique<PluginRegistrar>();
    const MethodChannel channel = registrar->methodChannel(QStringLiteral("c"));
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine frame. The
    // running call must therefore keep the handler alive after the registrar lets go of it, or
    // reading tag would touch freed memory.
    channel.setMethodHandler(
        QStringLiteral("m"), [tag = std::string("kept")](json) -> QCoro::Task<MethodOutcome> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return MethodOutcome::success(tag); // the capture must still be alive here
        });
    auto running = channel.invokeMethod(QStringLiteral("m"));
    channeltest::drain(1); // the handler has started and waits
    // Destroys the registrar between the handler's start and its answer; the reply must still
    // reach the caller.
    registrar.reset();
    EXPECT_EQ(channeltest::await(running), MethodOutcome::success("kept"));

    // Later calls on the surviving handle answer "not implemented".
    EXPECT_EQ(channeltest::await(channel.invokeMethod(QStringLiteral("m"))), MethodOutcome::notImplemented());
}

} // namespace
