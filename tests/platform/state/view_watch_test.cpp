// Widgets bound to providers: first value at once, one coalesced refresh per turn, the
// owner's end, rebinding, and failed builds as error values.
#include "platform/state/view_watch.h"

#include "state_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QObject>

#include <stdexcept>

using namespace platform;
using namespace statetest;

namespace {

// Equality covers all three fields, so a new seconds value alone is a change for a watch on the
// whole call, but not for one that selects the state.
struct Call {
    QString id;
    QString state;
    int seconds = 0;
    bool operator==(const Call&) const = default;
};

const StateProvider<Call> callProvider{"callProvider", [](Ref&) {
                                           return Call{QStringLiteral("c1"), QStringLiteral("ringing")};
                                       }};
const StateProvider<int> volumeProvider{"volumeProvider", [](Ref&) { return 5; }};
// Throws during the build, so there is never a value. The watch has to turn the exception into
// something a view can show.
const Provider<int> brokenProvider{"brokenProvider",
                                   [](Ref&) -> int { throw std::runtime_error("no engine"); }};
// The lambda contains no co_await or co_return, so it is an ordinary function that throws when
// called, before any task exists.
const FutureProvider<int> brokenFutureProvider{
    "brokenFutureProvider", [](Ref&) -> QCoro::Task<int> { throw std::runtime_error("no api"); }};
// Suspends on the factory's timers, so under the fixture it finishes when virtual time is advanced
// by 100 ms. The pointer is copied into the coroutine and has to stay valid until then.
QCoro::Task<int> settingsLater(TimerFactory* timers) {
    co_await timers->sleepFor(std::chrono::milliseconds(100));
    co_return 42;
}
const FutureProvider<int> settingsProvider{"settingsProvider",
                                           [](Ref& ref) { return settingsLater(&ref.timers()); }};

// Exactly one turn: what is posted meanwhile waits for the next.
void oneTurn() {
    // Leaves out the processEvents() that turnEventLoop() adds, since that call could already
    // deliver a refresh posted during this one.
    QCoreApplication::sendPostedEvents();
}

// An empty id makes the build of that one member fail, while other ids start at 0. One family thus
// covers both the working and the failing case.
const StateProviderFamily<int, QString> secondsProvider{"secondsProvider", [](Ref&, const QString& id) {
                                                            if (id.isEmpty()) {
                                                                throw std::invalid_argument("no call id");
                                                            }
                                                            return 0;
                                                        }};

// Members are destroyed in reverse order: the watch goes first, then its owner, then the
// container, and last the timers and log of the base. The watch is built from the owner and the
// container, so it has to stay declared after them.
struct WatchFixture : Fixture {
    std::unique_ptr<ProviderContainer> container = make();
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    std::unique_ptr<ViewWatch> watch = std::make_unique<ViewWatch>(owner.get(), *container);

    // Starts from the current call, so the id "c1" is kept. Passing the state and seconds already
    // set publishes an equal value, which is no change.
    void setCall(const QString& state, int seconds) {
        auto call = container->read(callProvider);
        call.state = state;
        call.seconds = seconds;
        container->notifier(callProvider).setState(call);
    }
};

TEST(ViewWatchTest, AppliesAtOnceThenOnceAPerTurnWithTheLatestValue) {
    WatchFixture f;
    std::vector<Call> applied;
    // The first apply happens inside watch(), before any event loop turn, which is why one entry
    // is expected right away.
    f.watch->watch(callProvider, [&](const Call& call) { applied.push_back(call); });
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].state, QStringLiteral("ringing"));

    f.setCall(QStringLiteral("connecting"), 0);
    f.setCall(QStringLiteral("active"), 1);
    // The third publish before the loop runs. All three share one refresh, which reads the value
    // at that time, so "connecting" and second 1 are never applied.
    f.setCall(QStringLiteral("active"), 2);
    EXPECT_EQ(applied.size(), 1u) << "changes wait for the event loop";
    turnEventLoop();
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[1], (Call{QStringLiteral("c1"), QStringLiteral("active"), 2}));

    turnEventLoop();
    EXPECT_EQ(applied.size(), 2u) << "no change, no apply";
}

TEST(ViewWatchTest, SelectedPartAppliesOnlyWhenItChangesNetOfTheTurn) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> changes; // state, seconds
        std::vector<QString> expected;                    // applied after the first value
    };
    // The selected state is compared with what was last applied, not with each publish in between.
    // Going from ringing to active and back leaves nothing to apply, and going through active to
    // held applies just "held".
    const std::vector<Case> cases = {
        {"another field only", {{"ringing", 1}, {"ringing", 2}}, {}},
        {"changed and back in one turn", {{"active", 1}, {"ringing", 2}}, {}},
        {"changed twice in one turn", {{"active", 1}, {"held", 2}}, {QStringLiteral("held")}},
    };
    for (const auto& c : cases) {
        WatchFixture f;
        std::vector<QString> applied;
        f.watch->watch(
            callProvider, [](const Call& call) { return call.state; },
            [&](const QString& state) { applied.push_back(state); });
        // Removes the "ringing" that watch() applied at once, as the expected lists begin after
        // it.
        applied.clear();
        for (const auto& [state, seconds] : c.changes) {
            f.setCall(QString::fromLatin1(state), seconds);
        }
        turnEventLoop();
        EXPECT_EQ(applied, c.expected) << c.name;
    }
}

TEST(ViewWatchTest, SeveralWatchesShareOneRefreshInWatchOrder) {
    WatchFixture f;
    std::vector<std::string> journal;
    f.watch->watch(callProvider, [&](const Call&) { journal.push_back("call"); });
    f.watch->watch(volumeProvider, [&](int) { journal.push_back("volume"); });
    journal.clear();
    // Volume is published before the call, yet the journal shows the call first: the order of the
    // watch() calls decides, not the order of the publishes.
    f.container->notifier(volumeProvider).setState(7);
    f.setCall(QStringLiteral("active"), 1);
    turnEventLoop();
    EXPECT_EQ(journal, (std::vector<std::string>{"call", "volume"}));
}

TEST(ViewWatchTest, ApplyThatPublishesIsRefreshedOnTheNextTurnNotRecursively) {
    WatchFixture f;
    std::vector<int> applied;
    f.watch->watch(volumeProvider, [&](int volume) {
        applied.push_back(volume);
        // Ends the chain at 8. Each apply below that publishes the next number, so without a limit
        // the queue would never run empty.
        if (volume < 8) {
            f.container->notifier(volumeProvider).setState(volume + 1);
        }
    });
    // The first apply has already published 6 from inside watch(), but that waits for the loop
    // instead of calling the apply again.
    EXPECT_EQ(applied, (std::vector<int>{5}));
    // Applies 6, which publishes 7. The refresh for 7 is posted during this turn and so waits for
    // the next one.
    oneTurn();
    EXPECT_EQ(applied, (std::vector<int>{5, 6}));
    testsupport::drainEvents();
    EXPECT_EQ(applied, (std::vector<int>{5, 6, 7, 8}));
}

TEST(ViewWatchTest, NothingRunsAfterTheOwnerIsGone) {
    struct Case {
        const char* name;
        // If false, the ViewWatch object survives its owner and must have let go of its watches by
        // itself, which the size check below confirms.
        bool dropWatchToo; // the watch as a member of the widget, or held elsewhere
    };
    for (const Case& c : {Case{"watch held elsewhere", false}, Case{"watch dies with the widget", true}}) {
        WatchFixture f;
        int applied = 0;
        f.watch->watch(volumeProvider, [&](int) { ++applied; });
        f.container->notifier(volumeProvider).setState(9); // a refresh is queued
        f.owner.reset();
        if (c.dropWatchToo) {
            f.watch.reset();
        }
        // A second publish, now with the owner gone. Neither this one nor the refresh queued
        // before may run, so the count stays at the 1 from watch() itself.
        f.container->notifier(volumeProvider).setState(10);
        testsupport::drainEvents();
        EXPECT_EQ(applied, 1) << c.name;
        if (!c.dropWatchToo) {
            EXPECT_EQ(f.watch->size(), 0u) << c.name;
        }
    }
}

TEST(ViewWatchTest, ClearDropsWhatIsQueuedAndRebindsToAnotherProvider) {
    WatchFixture f;
    std::vector<std::string> journal;
    f.watch->watch(callProvider, [&](const Call& c) { journal.push_back("call " + c.state.toStdString()); });
    f.setCall(QStringLiteral("active"), 1); // queued
    // Drops the watch together with its waiting refresh, so "call active" never reaches the
    // journal. The same ViewWatch can be bound again right after.
    f.watch->clear();
    f.watch->watch(volumeProvider, [&](int v) { journal.push_back("volume " + std::to_string(v)); });
    // Nobody watches the call any more, so this publish leaves no trace in the journal.
    f.setCall(QStringLiteral("held"), 2);
    f.container->notifier(volumeProvider).setState(6);
    turnEventLoop();
    EXPECT_EQ(journal, (std::vector<std::string>{"call ringing", "volume 5", "volume 6"}));
}

TEST(ViewWatchTest, ClearFromInsideAnApplyRebindsSafely) {
    // WHEN the watched entity changes, its apply drops every watch and binds the new one.
    WatchFixture f;
    std::vector<std::string> journal;
    std::function<void()> bind = [&] {
        f.watch->watch(callProvider, [&](const Call& c) {
            journal.push_back(c.state.toStdString());
            if (c.state == QStringLiteral("active")) {
                // Removes the watch whose apply is running at this moment. The callable and its
                // captures are still in use until it returns.
                f.watch->clear();
                f.watch->watch(volumeProvider,
                               [&](int v) { journal.push_back("volume " + std::to_string(v)); });
            }
        });
    };
    bind();
    f.setCall(QStringLiteral("active"), 1);
    // Nothing watches the volume yet. When the turn applies "active" and binds the volume, the
    // first value is already 6, so the journal has one "volume 6" and no "volume 5".
    f.container->notifier(volumeProvider).setState(6); // queued together with the call
    turnEventLoop();
    f.setCall(QStringLiteral("held"), 2); // no longer watched
    testsupport::drainEvents();
    EXPECT_EQ(journal, (std::vector<std::string>{"ringing", "active", "volume 6"}));
    EXPECT_EQ(f.watch->size(), 1u);
}

// The type an apply takes decides how a failure reaches it. With an AsyncValue parameter it gets
// the error at once, with a plain int there is no value to pass and it is not called. In both
// cases watch() itself does not throw.
TEST(ViewWatchTest, FailedBuildReachesTheViewAsAnErrorValue) {
    WatchFixture f;
    std::optional<AsyncValue<int>> plain;
    std::optional<AsyncValue<int>> future;
    int plainOnly = 0;
    EXPECT_NO_THROW(f.watch->watch(brokenProvider, [&](const AsyncValue<int>& v) { plain = v; }));
    EXPECT_NO_THROW(f.watch->watch(brokenFutureProvider, [&](const AsyncValue<int>& v) { future = v; }));
    EXPECT_NO_THROW(f.watch->watch(brokenProvider, [&](int) { ++plainOnly; }));
    // Stops the test here if either apply was not called, since the lines below dereference both
    // optionals.
    ASSERT_TRUE(plain && future);
    EXPECT_TRUE(plain->hasError());
    EXPECT_EQ(exceptionText(plain->error()), QStringLiteral("no engine"));
    EXPECT_TRUE(future->hasError());
    EXPECT_EQ(plainOnly, 0);
    // The future's factory failure is its own error value; the two failed builds are logged.
    EXPECT_EQ(f.log.errors.size(), 2) << f.log.errors.join(QLatin1Char('\n')).toStdString();
}

TEST(ViewWatchTest, FamilyMembersAreWatchedLikeProviders) {
    WatchFixture f;
    std::vector<int> applied;
    std::optional<AsyncValue<int>> missing;
    f.watch->watch(secondsProvider(QStringLiteral("c1")), [&](int s) { applied.push_back(s); });
    f.watch->watch(secondsProvider(QString()), [&](const AsyncValue<int>& v) { missing = v; });
    f.container->notifier(secondsProvider, QStringLiteral("c1")).setState(3);
    // Another member of the family with its own state. The watch on "c1" gets 3 and never sees
    // this 4.
    f.container->notifier(secondsProvider, QStringLiteral("c2")).setState(4);
    turnEventLoop();
    EXPECT_EQ(applied, (std::vector<int>{0, 3}));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->hasError());
}

TEST(ViewWatchTest, PlainValueWrappedWhenApplyTakesAnAsyncValue) {
    WatchFixture f;
    std::vector<int> applied;
    // The provider holds a plain int. The parameter type of the apply asks for the wrapped form,
    // and value() can be read without a check because the int is there from the start.
    f.watch->watch(volumeProvider, [&](const AsyncValue<int>& v) { applied.push_back(v.value()); });
    f.container->notifier(volumeProvider).setState(8);
    turnEventLoop();
    EXPECT_EQ(applied, (std::vector<int>{5, 8}));
}

TEST(ViewWatchTest, FutureProviderShowsLoadingThenData) {
    WatchFixture f;
    std::vector<std::string> seen;
    f.watch->watch(settingsProvider, [&](const AsyncValue<int>& v) {
        // Loading is tested first and data second, so whatever remains is written as an error.
        seen.push_back(v.isLoading() ? "loading" : v.hasData() ? std::to_string(v.value()) : "error");
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"loading"}));
    // Moves virtual time by the full delay of settingsLater(), so the future completes without
    // real waiting. The view still needs the turn below to see 42.
    f.timers.advance(std::chrono::milliseconds(100));
    turnEventLoop();
    EXPECT_EQ(seen, (std::vector<std::string>{"loading", "42"}));
}

TEST(ViewWatchTest, ExceptionInApplyIsLoggedAndLaterChangesStillApply) {
    WatchFixture f;
    std::vector<int> applied;
    f.watch->watch(volumeProvider, [&](int v) {
        // Recorded before the throw, so 6 is in the list even though its apply fails.
        applied.push_back(v);
        if (v == 6) {
            throw std::runtime_error("layout");
        }
    });
    f.container->notifier(volumeProvider).setState(6);
    turnEventLoop();
    // Published after the failed apply to prove that the watch is still bound. The one logged
    // error comes from 6, and 7 is applied as usual.
    f.container->notifier(volumeProvider).setState(7);
    turnEventLoop();
    EXPECT_EQ(applied, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(f.log.errors.size(), 1);
}

} // namespace
