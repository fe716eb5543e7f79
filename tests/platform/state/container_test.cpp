// Creation per container, isolation, overrides, families, retry, dispose and auto-dispose.
#include "state_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform;
using namespace statetest;

namespace {

// Shared by the file-level factories below, which capture nothing. Reset puts these back at the
// start of a test.
int endpointBuilds = 0;
std::vector<std::string> journal;

const StateProvider<QString> endpointProvider{"endpointProvider", [](Ref&) {
                                                  ++endpointBuilds;
                                                  return QString();
                                              }};
const Provider<int> apiTimeoutProvider{"apiTimeoutProvider", [](Ref&) { return 15; }};
const NotifierProvider<CounterNotifier> counterProvider{
    "counterProvider", [](Ref& ref) { return std::make_unique<CounterNotifier>(ref, &journal, "counter"); }};

enum class Kind { presence, dialog };
const NotifierProviderFamily<CounterNotifier, QString> callProvider{
    "callProvider", [](Ref& ref, const QString& id) {
        // The length of the key is the starting value, so "a" starts at 1 and "bc" at 2, and a
        // counter's state tells which key it was made for.
        return std::make_unique<CounterNotifier>(ref, &journal, "call " + id.toStdString(), id.size());
    }};
const StateProviderFamily<int, Kind> limitProvider{
    "limitProvider", [](Ref&, const Kind& kind) { return kind == Kind::presence ? 24 : 10; }};

int flakyCalls = 0;
bool flakyFails = true;
// Counts the call, watches and registers its clean-up before it may throw, so a failed build
// leaves something behind that the container has to undo.
const Provider<int> flakyProvider{"flakyProvider", [](Ref& ref) {
                                      ++flakyCalls;
                                      ref.watch(apiTimeoutProvider);
                                      ref.onDispose([] { journal.push_back("flaky disposed"); });
                                      if (flakyFails) {
                                          throw std::runtime_error("no engine client");
                                      }
                                      return 7;
                                  }};
// Failure depends on the key: -1 throws, 4 gives 8.
const ProviderFamily<int, int> flakyFamily{"flakyFamily", [](Ref&, const int& key) {
                                               if (key < 0) {
                                                   throw std::invalid_argument("unknown call");
                                               }
                                               return key * 2;
                                           }};

// Starts at -1, a value the tests don't set, so a state that was kept can be told from one that
// was made anew.
const StateProvider<int> cursorProvider{"cursorProvider",
                                        [](Ref& ref) {
                                            ref.onDispose([] { journal.push_back("cursor disposed"); });
                                            return -1;
                                        },
                                        Lifetime::autoDispose};
// Adds 100 to the cursor, so the initial -1 reads as 99. Being auto-disposed itself, it holds on
// to the cursor just as long as it lives.
const Provider<int> cursorWatcher{"cursorWatcher", [](Ref& ref) { return ref.watch(cursorProvider) + 100; },
                                  Lifetime::autoDispose};

// Clears at the start of a test and not at its end, because containers still write "gone" lines
// while the previous test's locals are destroyed.
struct Reset {
    Reset() {
        journal.clear();
        endpointBuilds = 0;
        flakyCalls = 0;
        flakyFails = true;
    }
};

} // namespace

// Follows endpointBuilds through the reads: 0 after making two containers, 1 for the first one's
// notifier, 2 once the second container reads, and still 2 when the first reads again.
TEST(Container, ProvidersAreMadeOnFirstReadAndBelongToOneContainer) {
    Reset reset;
    Fixture f;
    auto first = f.make();
    auto second = f.make();
    EXPECT_EQ(endpointBuilds, 0);
    EXPECT_FALSE(first->contains(endpointProvider));

    // Asking for the notifier is enough to build the provider. The state set on it is what the
    // next read of the same container returns.
    first->notifier(endpointProvider).setState(QStringLiteral("pbx.one"));
    EXPECT_EQ(endpointBuilds, 1);
    EXPECT_EQ(first->read(endpointProvider), QStringLiteral("pbx.one"));
    EXPECT_EQ(second->read(endpointProvider), QString());
    EXPECT_EQ(endpointBuilds, 2);
    first->read(endpointProvider);
    EXPECT_EQ(endpointBuilds, 2);

    first->notifier(counterProvider).add(3);
    EXPECT_EQ(first->read(counterProvider).value, 3);
    EXPECT_EQ(second->read(counterProvider).value, 0);
    EXPECT_NE(&first->notifier(counterProvider), &second->notifier(counterProvider));
}

// Reads the same four values from a container with overrides and from a plain one beside it, since
// the providers are shared constants that an override must not alter.
TEST(Container, OverridesApplyToTheirContainerOnly) {
    Reset reset;
    Fixture f;
    struct Case {
        const char* name;
        std::vector<Override> overrides;
        int timeout;
        int counter;
        int callA; // state of callProvider("a")
        int callBc;
    };
    std::vector<Case> cases;
    // The baseline for the other rows: 15 from the timeout factory, 0 for the counter, and the key
    // lengths 1 and 2 for "a" and "bc".
    cases.push_back({"none", {}, 15, 0, 1, 2});
    cases.push_back({"value", {apiTimeoutProvider.overrideWithValue(5)}, 5, 0, 1, 2});
    cases.push_back({"notifier",
                     {counterProvider.overrideWith([](Ref& ref) {
                         return std::make_unique<CounterNotifier>(ref, nullptr, "pre", 41);
                     })},
                     15,
                     41,
                     1,
                     2});
    // Replaces the member "a" alone: it reads 99 while "bc" keeps its 2.
    cases.push_back({"one family member",
                     {callProvider(QStringLiteral("a")).overrideWith([](Ref& ref) {
                         return std::make_unique<CounterNotifier>(ref, nullptr, "preloaded chat", 99);
                     })},
                     15,
                     0,
                     99,
                     2});
    // The family override gives -1 for any key, yet "a" reads 5 from its own override, so the more
    // specific one wins. "bc" shows the family's -1.
    cases.push_back({"whole family, member still wins",
                     {callProvider.overrideWith([](Ref& ref, const QString&) {
                          return std::make_unique<CounterNotifier>(ref, nullptr, "all", -1);
                      }),
                      callProvider(QStringLiteral("a")).overrideWith([](Ref& ref) {
                          return std::make_unique<CounterNotifier>(ref, nullptr, "one", 5);
                      })},
                     15,
                     0,
                     5,
                     -1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto overridden = f.make(c.overrides);
        auto plain = f.make();
        EXPECT_EQ(overridden->read(apiTimeoutProvider), c.timeout);
        EXPECT_EQ(overridden->read(counterProvider).value, c.counter);
        EXPECT_EQ(overridden->read(callProvider, QStringLiteral("a")).value, c.callA);
        EXPECT_EQ(overridden->read(callProvider, QStringLiteral("bc")).value, c.callBc);
        EXPECT_EQ(plain->read(apiTimeoutProvider), 15);
        EXPECT_EQ(plain->read(counterProvider).value, 0);
        EXPECT_EQ(plain->read(callProvider, QStringLiteral("a")).value, 1);
    }
}

TEST(Container, FamilyMembersAreKeyedByValue) {
    Reset reset;
    Fixture f;
    auto c = f.make();
    CounterNotifier& a = c->notifier(callProvider, QStringLiteral("a"));
    // The second spelling, family(key), must find the same notifier as passing the key apart,
    // although both keys are separate QString objects.
    CounterNotifier& again = c->notifier(callProvider(QStringLiteral("a")));
    CounterNotifier& b = c->notifier(callProvider, QStringLiteral("b"));
    EXPECT_EQ(&a, &again);
    EXPECT_NE(&a, &b);
    // "a" starts at 1 from its key length, so 10 more make 11, and "b" stays at 1. The journal has
    // one "made" line per key, so the repeated lookup built nothing.
    a.add(10);
    EXPECT_EQ(c->read(callProvider, QStringLiteral("a")).value, 11);
    EXPECT_EQ(c->read(callProvider, QStringLiteral("b")).value, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"call a made", "call b made"}));

    EXPECT_EQ(c->read(limitProvider, Kind::presence), 24);
    EXPECT_EQ(c->read(limitProvider, Kind::dialog), 10);
    c->notifier(limitProvider, Kind::dialog).setState(3);
    EXPECT_EQ(c->read(limitProvider, Kind::dialog), 3);
    EXPECT_EQ(c->read(limitProvider, Kind::presence), 24);
}

TEST(Container, AFailingFactoryStoresNothingAndIsRetried) {
    Reset reset;
    Fixture f;
    auto c = f.make();
    EXPECT_THROW(c->read(flakyProvider), std::runtime_error);
    EXPECT_FALSE(c->contains(flakyProvider));
    // Compared before the second read, which fails too and would add another line.
    EXPECT_EQ(journal, std::vector<std::string>{"flaky disposed"}); // clean-up of the failed build ran
    EXPECT_THROW(c->read(flakyProvider), std::runtime_error);
    EXPECT_EQ(flakyCalls, 2);

    flakyFails = false;
    EXPECT_EQ(c->read(flakyProvider), 7);
    EXPECT_EQ(flakyCalls, 3);
    EXPECT_EQ(c->read(flakyProvider), 7);
    EXPECT_EQ(flakyCalls, 3);

    // A member that fails for its key must not spoil the family: -1 leaves nothing stored, and 4
    // is built as usual.
    EXPECT_THROW(c->read(flakyFamily, -1), std::invalid_argument);
    EXPECT_FALSE(c->contains(flakyFamily(-1)));
    EXPECT_EQ(c->read(flakyFamily, 4), 8);
}

// Made in the order a, counter, b and destroyed as b, counter, a. The journal outlives the block,
// so it can be compared after the container has gone.
TEST(Container, DestroyingTheContainerDisposesNewestFirst) {
    Reset reset;
    {
        Fixture f;
        auto c = f.make();
        c->read(callProvider, QStringLiteral("a"));
        c->read(counterProvider);
        c->read(callProvider, QStringLiteral("b"));
        // Drops the "made" lines, leaving the ones written by the destruction.
        journal.clear();
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"call b gone", "counter gone", "call a gone"}));
}

TEST(Container, AutoDisposeDropsStateOnceNothingListens) {
    struct Case {
        const char* name;
        bool relistenInSameTurn;
        bool watchedByAnother;
        bool disposed;
    };
    // Disposal waits for the event loop, so a listener that is cancelled and replaced before the
    // loop turns keeps the state. In the last row the cursor has no direct listener left but is
    // still watched by cursorWatcher.
    const Case cases[] = {
        {"last listener gone", false, false, true},
        {"rebinding in the same turn keeps it", true, false, false},
        {"a watching provider keeps it", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset reset;
        Fixture f;
        auto container = f.make();
        Subscription listener = container->listen(cursorProvider, [](int) {});
        Subscription watcher;
        if (c.watchedByAnother) {
            watcher = container->listen(cursorWatcher, [](int) {});
        }
        // Moves the state away from its initial -1, so that the last read tells a kept state, 5,
        // from a rebuilt one.
        container->notifier(cursorProvider).setState(5);
        listener.cancel();
        if (c.relistenInSameTurn) {
            listener = container->listen(cursorProvider, [](int) {});
        }
        turnEventLoop();
        // Checked before the read below, which would build the cursor again if it had been
        // dropped.
        EXPECT_EQ(journal.size(), c.disposed ? 1u : 0u);
        EXPECT_EQ(container->read(cursorProvider), c.disposed ? -1 : 5);
    }
}

// A read leaves no listener behind, so by itself it doesn't keep a provider past the event loop.
TEST(Container, AutoDisposeAlsoDropsAProviderOnlyRead) {
    Reset reset;
    Fixture f;
    auto c = f.make();
    EXPECT_EQ(c->read(cursorWatcher), 99);
    EXPECT_TRUE(c->contains(cursorProvider));
    turnEventLoop();
    EXPECT_FALSE(c->contains(cursorWatcher));
    turnEventLoop(); // the watched one goes once its watcher is gone
    EXPECT_FALSE(c->contains(cursorProvider));
    EXPECT_EQ(journal, std::vector<std::string>{"cursor disposed"});
}

// Three notifiers are made here: for add(2), for the read that gives 0, and for the second
// invalidate. Just the first two are gone at the end, as the third is still in use.
TEST(Container, InvalidateRemakesAProvider) {
    Reset reset;
    Fixture f;
    auto c = f.make();
    c->notifier(counterProvider).add(2);
    c->invalidate(counterProvider); // nobody listens: made again on the next read
    EXPECT_FALSE(c->contains(counterProvider));
    EXPECT_EQ(c->read(counterProvider).value, 0);

    c->notifier(counterProvider).add(4);
    std::vector<int> seen;
    Subscription s = c->listen(counterProvider, [&](const Counter& v) { seen.push_back(v.value); });
    // The counter stood at 4, so the 0 the listener hears comes from the new notifier. The
    // following add(1) shows that the subscription has moved over to it.
    c->invalidate(counterProvider); // listened to: made again at once, the listener hears of it
    EXPECT_EQ(seen, std::vector<int>{0});
    c->notifier(counterProvider).add(1);
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    // Both "gone" lines come after the last "made" in the journal, so neither invalidate()
    // destroyed a notifier on the spot.
    turnEventLoop();
    // Replaced notifiers are destroyed from the event loop, after the call that replaced them.
    EXPECT_EQ(journal, (std::vector<std::string>{"counter made", "counter made", "counter made",
                                                 "counter gone", "counter gone"}));
}
