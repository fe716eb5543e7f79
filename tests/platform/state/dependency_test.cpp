// Watching (rebuild on change), circular reads, future providers.
#include "state_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform;
using namespace statetest;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> events;

const StateProvider<QString> endpointProvider{"endpointProvider", [](Ref&) { return QString(); }};
const Provider<QString> vatsApiEndpointProvider{
    "vatsApiEndpointProvider", [](Ref& ref) {
        // Watching makes this provider depend on the endpoint: a new host throws away this build
        // and runs the factory again.
        const QString host = ref.watch(endpointProvider);
        events.push_back("build api " + host.toStdString());
        // Holds its own copy of the host, so the clean-up line names the host this build was made
        // with, even though the endpoint has changed by then.
        ref.onDispose([host] { events.push_back("dispose api " + host.toStdString()); });
        return QStringLiteral("https://") + host + QStringLiteral("/webapi");
    }};
// With an empty host the address has 8 + 7 = 15 characters, with "pbx" 18, so a change of the
// endpoint is visible two steps further down.
const Provider<int> lengthProvider{
    "lengthProvider", [](Ref& ref) { return static_cast<int>(ref.watch(vatsApiEndpointProvider).size()); }};

// Fails while its input is negative.
const StateProvider<int> inputProvider{"inputProvider", [](Ref&) { return 1; }};
const Provider<int> checkedProvider{"checkedProvider", [](Ref& ref) {
                                        const int input = ref.watch(inputProvider);
                                        if (input < 0) {
                                            throw std::invalid_argument("negative input");
                                        }
                                        return input;
                                    }};
// Sits behind checkedProvider, so it shows whether a failure and the recovery from it travel on to
// dependents.
const Provider<int> doubledProvider{"doubledProvider",
                                    [](Ref& ref) { return ref.watch(checkedProvider) * 2; }};

// Follows the endpoint for as long as its build lives, like a notifier subscribed at creation.
std::vector<std::string> followed;
const NotifierProvider<CounterNotifier> followerProvider{
    "followerProvider", [](Ref& ref) {
        auto n = std::make_unique<CounterNotifier>(ref, nullptr, "f");
        // Tied to the build through ref, so it needs no Subscription to be kept. It hears later
        // changes, not the value present when it is registered.
        ref.listen(endpointProvider, [](const QString& v) { followed.push_back(v.toStdString()); });
        return n;
    }};

// Circular chains.
extern const Provider<int> selfProvider;
const Provider<int> selfProvider{"selfProvider", [](Ref& ref) { return ref.read(selfProvider) + 1; }};
// The extern declarations let the factories name providers that are defined further down.
extern const Provider<int> cycleA;
extern const Provider<int> cycleB;
extern const Provider<int> cycleC;
// The ring mixes watch and read, so both ways of reaching a provider must take part in the
// detection.
const Provider<int> cycleA{"cycleA", [](Ref& ref) { return ref.watch(cycleB); }};
const Provider<int> cycleB{"cycleB", [](Ref& ref) { return ref.read(cycleC); }};
const Provider<int> cycleC{"cycleC", [](Ref& ref) { return ref.watch(cycleA); }};
// Asks for the notifier while it is still being made, so there is no object to return yet.
const NotifierProvider<CounterNotifier> selfNotifier{"selfNotifier", [](Ref& ref) {
                                                         ref.notifier(selfNotifier);
                                                         return std::make_unique<CounterNotifier>(
                                                             ref, nullptr, "n");
                                                     }};

const NotifierProvider<CounterNotifier> plainNotifierProvider{
    "plainNotifier", [](Ref& ref) { return std::make_unique<CounterNotifier>(ref, nullptr, "plain"); }};

// Futures on virtual time.
const StateProvider<int> sessionProvider{"sessionProvider", [](Ref&) { return 1; }};

// The session comes by value and stays in the coroutine frame. The failure is thrown after the
// sleep, so an error takes as long to arrive as a result. Session 1 gives 10 after 2000 ms of
// virtual time.
QCoro::Task<int> loadSettings(TimerFactory& timers, int session) {
    co_await timers.sleepFor(2000ms);
    if (session < 0) {
        throw std::runtime_error("settings request failed");
    }
    co_return session * 10;
}

const FutureProvider<int> domainSettingsProvider{
    "domainSettingsProvider",
    [](Ref& ref) { return loadSettings(ref.timers(), ref.watch(sessionProvider)); }};

QCoro::Task<int> loadToken(Ref& ref) {
    // Must come before the first co_await: a QCoro task runs at once up to there, so this still
    // happens inside the factory, where watch is allowed. After a suspension it would be refused.
    ref.watch(domainSettingsProvider);
    const int settings = co_await ref.future(domainSettingsProvider);
    co_return settings + 1;
}
const FutureProvider<int> tokenProvider{"tokenProvider", [](Ref& ref) { return loadToken(ref); }};

// A long sleep that says how it ended.
std::vector<std::string> sleepEnds;
// Takes the name by value because the coroutine outlives the caller's temporary string.
QCoro::Task<int> sleepLong(TimerFactory& timers, std::string name) {
    try {
        co_await timers.sleepFor(1h);
    } catch (const CancelledError&) {
        sleepEnds.push_back(name + " cancelled");
        // Passed on after being recorded, so the task still ends as cancelled and not with a
        // value.
        throw;
    }
    sleepEnds.push_back(name + " woke");
    co_return 1;
}

// Starts a sleep of its own when built; first read while another provider is being built.
const Provider<int> backgroundProvider{"backgroundProvider", [](Ref& ref) {
                                           // Started apart from any awaiting provider. The build
                                           // that happens to read this one first must not become
                                           // the owner of the sleep.
                                           spawn(sleepLong(ref.timers(), "background"), ref.logger());
                                           return 0;
                                       }};
const FutureProvider<int> sleepingProvider{
    "sleepingProvider", [](Ref& ref) {
        // The first build also builds backgroundProvider from within, which puts the two sleeps
        // into the same call chain. The session number in the name tells the builds apart.
        ref.watch(backgroundProvider);
        return sleepLong(ref.timers(), "future " + std::to_string(ref.watch(sessionProvider)));
    }};

} // namespace

// The expected order is that the endpoint's own listener hears the change first, then the old
// build is disposed, then the new one is made, and the length is reported last.
TEST(Dependencies, AWatchedChangeRebuildsDependentsAfterListeners) {
    events.clear();
    Fixture f;
    auto c = f.make();
    EXPECT_EQ(c->read(lengthProvider), 15);
    Subscription endpoint = c->listen(
        endpointProvider, [](const QString& v) { events.push_back("endpoint -> " + v.toStdString()); });
    Subscription length =
        c->listen(lengthProvider, [](int v) { events.push_back("length -> " + std::to_string(v)); });

    c->notifier(endpointProvider).setState(QStringLiteral("pbx"));
    // The dependents are already up to date, so this read adds no further "build api" line.
    EXPECT_EQ(c->read(vatsApiEndpointProvider), QStringLiteral("https://pbx/webapi"));
    EXPECT_EQ(events, (std::vector<std::string>{"build api ", "endpoint -> pbx", "dispose api ",
                                                "build api pbx", "length -> 18"}));

    events.clear();
    // Setting an equal value is no change, so neither listeners nor factories run.
    c->notifier(endpointProvider).setState(QStringLiteral("pbx")); // no change, nothing rebuilt
    EXPECT_TRUE(events.empty());
}

TEST(Dependencies, AFailedRebuildRecoversWhenItsInputChanges) {
    Fixture f;
    auto c = f.make();
    std::vector<std::string> seen;
    // The two-argument form gets the previous and the new value. After the failure the previous
    // one is still the last good value, hence "1>4".
    Subscription checked = c->listen(checkedProvider, [&](int p, int n) {
        seen.push_back("checked " + std::to_string(p) + ">" + std::to_string(n));
    });
    Subscription doubled =
        c->listen(doubledProvider, [&](int n) { seen.push_back("doubled " + std::to_string(n)); });

    c->notifier(inputProvider).setState(-1);
    EXPECT_TRUE(seen.empty());
    // One entry for the change, although doubledProvider depends on the failed provider as well.
    // It is counted before the read below, which makes another attempt.
    ASSERT_EQ(f.log.errors.size(), 1);
    EXPECT_TRUE(f.log.errors.front().contains(QStringLiteral("negative input")));
    EXPECT_THROW(c->read(checkedProvider), std::invalid_argument); // a read retries and reports it

    // The factory watched its input before throwing, and that link has to survive the failure, or
    // the change to 4 would go unnoticed. It gives 4 and, one step on, 8.
    c->notifier(inputProvider).setState(4); // the failed build still watches its input
    EXPECT_EQ(seen, (std::vector<std::string>{"checked 1>4", "doubled 8"}));
    EXPECT_EQ(c->read(doubledProvider), 8);
}

TEST(Dependencies, RefListenersEndWithTheirBuild) {
    followed.clear();
    Fixture f;
    auto c = f.make();
    c->read(followerProvider);
    c->notifier(endpointProvider).setState(QStringLiteral("a"));
    // Nobody listens to the follower, so no new build is made yet. "b" falls into this gap and is
    // missing from the record.
    c->invalidate(followerProvider); // the first build goes, the next read makes a new one
    c->notifier(endpointProvider).setState(QStringLiteral("b"));
    c->read(followerProvider);
    c->notifier(endpointProvider).setState(QStringLiteral("c"));
    EXPECT_EQ(followed, (std::vector<std::string>{"a", "c"}));
}

TEST(Dependencies, AFutureOverriddenWithAValueIsDataAtOnce) {
    Fixture f;
    auto c = f.make({domainSettingsProvider.overrideWithValue(77)});
    EXPECT_TRUE(c->read(domainSettingsProvider).hasData());
    EXPECT_EQ(c->read(domainSettingsProvider).value(), 77);
    // No pending timer means that the real loader, which begins with a 2000 ms sleep, was not
    // started.
    EXPECT_EQ(f.timers.pendingTimers(), 0u);
}

TEST(Dependencies, WatchOutsideTheFactoryIsRefused) {
    Fixture f;
    auto c = f.make();
    // Keeps hold of a ref whose factory has already returned. Reading through it still works, but
    // watching is refused with ProviderError.
    CounterNotifier& counter = c->notifier(plainNotifierProvider);
    EXPECT_THROW(counter.ref().watch(endpointProvider), ProviderError);
    EXPECT_EQ(counter.ref().read(endpointProvider), QString());
}

TEST(Dependencies, CircularReadsFailWithTheChain) {
    struct Case {
        const char* name;
        std::function<void(ProviderContainer&)> read;
        std::string message;
    };
    // The message lists the chain from the provider that was asked for until the first repetition,
    // so starting at cycleB gives B, C, A and B again.
    const Case cases[] = {
        {"itself", [](ProviderContainer& c) { c.read(selfProvider); },
         "circular dependency between providers: selfProvider -> selfProvider"},
        {"through others", [](ProviderContainer& c) { c.read(cycleB); },
         "circular dependency between providers: cycleB -> cycleC -> cycleA -> cycleB"},
        {"its own notifier", [](ProviderContainer& c) { c.notifier(selfNotifier); },
         "circular dependency between providers: selfNotifier -> selfNotifier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto container = f.make();
        // The second attempt must give the same message. A leftover mark or entry from the first
        // would change the chain or return something half-made.
        for (int attempt = 0; attempt < 2; ++attempt) { // nothing half-built is left behind
            try {
                c.read(*container);
                ADD_FAILURE() << "no error";
            } catch (const CircularDependencyError& e) {
                EXPECT_EQ(e.what(), c.message);
            }
        }
        EXPECT_FALSE(container->contains(cycleA));
        // An unrelated provider still works, so the failed reads have not disabled the container.
        EXPECT_EQ(container->read(endpointProvider), QString());
    }
}

TEST(Dependencies, AFutureProviderLoadsThenKeepsItsValueWhileRecomputing) {
    Fixture f;
    auto c = f.make();
    std::vector<std::string> seen;
    // The number is added whenever a value is at hand, so "loading 10" means that an older result
    // is still available during the new load.
    auto describe = [](const AsyncValue<int>& v) {
        std::string text = v.isLoading() ? "loading" : v.hasError() ? "error" : "data";
        if (const int* value = v.valueOrNull()) {
            text += " " + std::to_string(*value);
        }
        return text;
    };
    // fireImmediately delivers the present state at registration, which is where the first
    // "loading" comes from.
    Subscription s =
        c->listen(domainSettingsProvider, [&](const AsyncValue<int>& v) { seen.push_back(describe(v)); },
                  {.fireImmediately = true});
    f.timers.advance(2000ms);
    c->notifier(sessionProvider).setState(2);
    f.timers.advance(1000ms);
    // Session 2 would finish with 20 at 4000 ms, but it is replaced at 3000 ms. Session -1 then
    // fails at 5000 ms. The state is "loading 10" both before and after the replacement, so it is
    // reported once.
    c->notifier(sessionProvider).setState(-1); // recomputation started over before the first ended
    f.timers.advance(2000ms);
    EXPECT_EQ(seen, (std::vector<std::string>{"loading", "data 10", "loading 10", "error 10"}));
    EXPECT_EQ(exceptionText(c->read(domainSettingsProvider).error()),
              QStringLiteral("settings request failed"));
    f.timers.advance(10000ms); // the dropped computation's result never shows
    EXPECT_EQ(seen.size(), 4u);
}

TEST(Dependencies, AFutureCanAwaitAnother) {
    Fixture f;
    auto c = f.make();
    std::optional<int> token;
    std::optional<std::string> failure;
    // Reports through references to the test's locals, which have to outlive the task. The two
    // optionals show whether the await ended with a value or an error.
    auto wait = [](ProviderContainer& container, std::optional<int>& out,
                   std::optional<std::string>& error) -> QCoro::Task<void> {
        try {
            out = co_await container.future(tokenProvider);
        } catch (const std::exception& e) {
            error = e.what();
        }
    };
    // The lambda has no captures, so its coroutine frame holds all it needs.
    spawn(wait(*c, token, failure), f.log);
    EXPECT_TRUE(c->read(tokenProvider).isLoading());
    f.timers.advance(2000ms);
    // Session 1 gives settings of 10, and the token adds 1. Both are ready after the single 2000
    // ms sleep, as the token has no delay of its own.
    ASSERT_EQ(token, 11);
    EXPECT_EQ(c->read(tokenProvider).value(), 11);

    c->notifier(sessionProvider).setState(-5); // settings fail, so does the token
    f.timers.advance(2000ms);
    EXPECT_TRUE(c->read(tokenProvider).hasError());
    EXPECT_EQ(*c->read(tokenProvider).valueOrNull(), 11); // keeps the last good value
    token.reset();
    // The token has already failed, so awaiting it ends at once: the error is there without moving
    // the clock.
    spawn(wait(*c, token, failure), f.log);
    EXPECT_EQ(failure, "settings request failed");
    EXPECT_TRUE(f.log.errors.isEmpty());
}

TEST(Dependencies, AWaiterIsResumedWithAnErrorWhenItsContainerEnds) {
    struct Case {
        const char* name;
        // A reference is enough because the providers are file-level constants that outlive the
        // table.
        const FutureProvider<int>& provider;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"awaits the future itself", domainSettingsProvider,
         "provider domainSettingsProvider was disposed while awaited"},
        // The token's own factory awaits the settings: both waiters must resume.
        {"awaits a future that awaits another", tokenProvider,
         "provider tokenProvider was disposed while awaited"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto container = f.make();
        // ended is kept apart from the result, so a waiter that is left hanging can be told from
        // one that resumed with an error.
        std::optional<int> value;
        std::optional<std::string> failure;
        bool ended = false;
        auto wait = [](ProviderContainer& from, const FutureProvider<int>& provider, std::optional<int>& out,
                       std::optional<std::string>& error, bool& done) -> QCoro::Task<void> {
            try {
                out = co_await from.future(provider);
            } catch (const ProviderError& e) {
                error = e.what();
            }
            done = true;
        };
        spawn(wait(*container, c.provider, value, failure, ended), f.log);
        // Half of the 2000 ms load, so the waiter is suspended when the container goes.
        f.timers.advance(1000ms);
        ASSERT_FALSE(ended);

        // The waiter must be resumed during the destruction itself, as the next line checks it
        // without turning the loop or moving the clock.
        container.reset();
        EXPECT_TRUE(ended);
        EXPECT_EQ(failure, c.message);
        EXPECT_FALSE(value);
        // Moves past the time at which the load would have finished, to catch a result or error
        // that still arrives for the destroyed container.
        f.timers.advance(2000ms); // the dropped loads end without a trace
        EXPECT_TRUE(f.log.errors.isEmpty()) << f.log.errors.join('\n').toStdString();
    }
}

TEST(Dependencies, AFuturesPendingSleepEndsWithItsBuildButNotWithWhatItRead) {
    Fixture f;
    auto container = f.make();
    sleepEnds.clear();
    // The listener keeps the provider in use, so the change of session rebuilds it at once and not
    // at some later read.
    Subscription s = container->listen(sleepingProvider, [](const AsyncValue<int>&) {});
    container->notifier(sessionProvider).setState(2);
    EXPECT_EQ(sleepEnds, std::vector<std::string>{"future 1 cancelled"}) << "the rebuilt build stops waiting";

    s = {};
    // Exactly two entries may follow: the current build's sleep is cancelled, the background one
    // is still pending and has recorded nothing.
    container.reset();
    EXPECT_EQ(sleepEnds, (std::vector<std::string>{"future 1 cancelled", "future 2 cancelled"}))
        << "the container's end stops the current build";

    // The provider built while the future was being built keeps its own work.
    f.timers.advance(2h);
    EXPECT_EQ(sleepEnds.back(), "background woke");
    EXPECT_TRUE(f.log.errors.isEmpty()) << f.log.errors.join('\n').toStdString();
}
