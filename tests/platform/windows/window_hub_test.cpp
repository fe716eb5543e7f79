/*
 * Exercises a WindowHub, which starts an instance for each window and routes method calls between
 * windows as coroutines. The fixture starts the main window with id 0 and sub-windows with ids
 * from 1, gives each an echoing handler, and has instances note their start and end in a shared
 * Journal. Sub-windows start and handlers run from the event loop, so tests drain events between
 * an action and its check. Further tests cover waiting calls, the order of ending, and callers
 * whose owner goes away.
 */
#include "platform/windows/window_hub.h"

#include "platform/async/owned_task.h"
#include "platform/log/logger.h"
#include "support/run_task.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using platform::WindowCallError;
using platform::WindowHub;
using platform::WindowId;
using platform::WindowInstance;
using platform::WindowLink;
using platform::WindowMethodCall;
using testsupport::drainEvents;
using testsupport::runTask;

namespace {

using Reply = std::optional<QString>;

// Records how an instance lived; its own window's widget must still exist when it goes.
struct Journal {
    std::vector<std::pair<WindowId, QStringList>> started;
    // Ids in the order in which the instances were destroyed; each position matches the same
    // position in widgetAliveAtEnd.
    std::vector<WindowId> ended;
    std::vector<bool> widgetAliveAtEnd;
};

class RecordingInstance : public WindowInstance {
public:
    // Looks up the widget at construction, so the hub has to create a window before it starts the
    // instance for it.
    RecordingInstance(Journal& journal, WindowHub& hub, WindowId id)
        : _journal(journal), _widget(hub.window(id)), _id(id) {}
    ~RecordingInstance() override {
        _journal.ended.push_back(_id);
        _journal.widgetAliveAtEnd.push_back(!_widget.isNull());
    }

private:
    Journal& _journal;
    // Becomes null when the widget is destroyed, so the destructor can tell whether the widget
    // still exists without touching freed memory.
    QPointer<QWidget> _widget;
    WindowId _id;
};

struct HubFixture {
    // Declared before the hub so that it is destroyed after it: when the hub goes, the instances
    // still write their end in here.
    Journal journal;
    WindowHub hub{
        [this](WindowHub& h, WindowId id, QStringList arguments) -> std::unique_ptr<WindowInstance> {
            journal.started.emplace_back(id, arguments);
            return std::make_unique<RecordingInstance>(journal, h, id);
        }};

    // Main window plus `subWindows` started sub-windows; every window answers with
    // "<its id>:<method>:<argument or none>:<caller id>".
    explicit HubFixture(int subWindows = 0) {
        hub.startMain({QStringLiteral("talvano")});
        for (int i = 0; i < subWindows; ++i) {
            hub.createWindow(QStringLiteral("{}"));
        }
        // Instances of sub-windows start from the event loop, not inside createWindow. Draining
        // here lets them start before the handlers are set.
        drainEvents();
        for (const WindowId id : hub.windowIds()) {
            hub.setMethodHandler(id, echoHandler(id));
        }
    }

    static WindowHub::MethodHandler echoHandler(WindowId self) {
        // A missing argument is echoed as "none" and an empty one as nothing, so the tests can
        // tell them apart. The id is a capture, which lives in the lambda and not in the coroutine
        // frame, so the handler must exist for as long as its coroutine uses it.
        return [self](WindowMethodCall call, WindowId from) -> QCoro::Task<Reply> {
            co_return QStringLiteral("%1:%2:%3:%4")
                .arg(self)
                .arg(call.method, call.arguments.value_or(QStringLiteral("none")))
                .arg(from);
        };
    }
};

// Runs the call to its end and returns why it failed. A call that succeeds throws instead, so a
// test cannot pass on it by accident, and errors of other types go through unchanged.
WindowCallError::Reason failureOf(QCoro::Task<Reply> task) {
    try {
        (void)runTask(std::move(task));
    } catch (const WindowCallError& error) {
        return error.reason();
    }
    throw std::logic_error("the call did not fail");
}

} // namespace

TEST(WindowHub, RoutesEachCallToItsTargetWithTheCallersId) {
    HubFixture f(2);
    struct Case {
        WindowId from;
        WindowId target;
        const char* method;
        Reply arguments;
        const char* expected;
    };
    // The pairs cover sub-window to main window, main window to sub-window, and one sub-window to
    // another. The row with an empty string must arrive as an empty text, not as "none".
    const std::vector<Case> cases = {
        {1, 0, "findContactById", QStringLiteral("42"), "0:findContactById:42:1"},
        {2, 0, "findContactById", QStringLiteral("42"), "0:findContactById:42:2"},
        {2, 0, "getDownloadPath", std::nullopt, "0:getDownloadPath:none:2"},
        {0, 1, "chatMessageRequest", QStringLiteral("{\"a\":1}"), "1:chatMessageRequest:{\"a\":1}:0"},
        {0, 2, "fileTransferStateChanged", QString(), "2:fileTransferStateChanged::0"},
        {1, 2, "x", QStringLiteral("y"), "2:x:y:1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runTask(f.hub.invokeMethod(c.from, c.target, QString::fromLatin1(c.method), c.arguments)),
                  Reply(QString::fromUtf8(c.expected)))
            << c.from << " -> " << c.target << " " << c.method;
    }
}

TEST(WindowHub, LinkSendsItsOwnWindowIdAndHandlerMayAnswerNothing) {
    HubFixture f(1);
    f.hub.setMethodHandler(0, [](WindowMethodCall call, WindowId) -> QCoro::Task<Reply> {
        if (call.method == QStringLiteral("makeCall")) {
            co_return std::nullopt;
        }
        co_return call.method;
    });
    const WindowLink link(f.hub, 1);
    // An empty reply is a success here: a call that fails throws, and runTask would pass that on.
    EXPECT_EQ(runTask(link.invokeMethod(0, QStringLiteral("makeCall"), QStringLiteral("user1"))),
              std::nullopt);
    // The caller's id is not given in the call; the 0 at the end of the echo shows that the link
    // added it.
    EXPECT_EQ(runTask(WindowLink(f.hub, 0).invokeMethod(1, QStringLiteral("m"))),
              Reply(QStringLiteral("1:m:none:0")));
}

TEST(WindowHub, HandlerRunsFromTheEventLoopAndTheReplyComesQueued) {
    HubFixture f(0);
    int calls = 0;
    f.hub.setMethodHandler(0, [&calls](WindowMethodCall, WindowId) -> QCoro::Task<Reply> {
        ++calls;
        co_return QStringLiteral("r");
    });
    // The outer optional says whether a reply has come at all, the inner one whether the handler
    // answered with a text.
    std::optional<Reply> seen;
    // Hub and result are passed as parameters because those are copied into the coroutine frame,
    // while captures would stay in the lambda object.
    auto caller = [](WindowHub* hub, std::optional<Reply>* out) -> QCoro::Task<void> {
        *out = co_await hub->invokeMethod(0, 0, QStringLiteral("m"), std::nullopt);
    };
    // A QCoro task runs at once up to its first wait, so the call has been made when the next line
    // finds that the handler has not run.
    auto running = caller(&f.hub, &seen);
    EXPECT_EQ(calls, 0) << "the handler ran inside invokeMethod";
    EXPECT_FALSE(seen.has_value());
    drainEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, Reply(QStringLiteral("r")));
}

TEST(WindowHub, FailedCallsSayWhy) {
    struct Case {
        const char* name;
        WindowCallError::Reason expected;
        std::function<QCoro::Task<Reply>(HubFixture&)> call;
    };
    const std::vector<Case> cases = {
        {"no such window", WindowCallError::Reason::noSuchWindow,
         [](HubFixture& f) { return f.hub.invokeMethod(0, 7, QStringLiteral("m"), std::nullopt); }},
        {"window without handler", WindowCallError::Reason::noHandler,
         [](HubFixture& f) {
             // Takes away the echo handler from the fixture, leaving a window that is open but
             // cannot answer.
             f.hub.setMethodHandler(1, nullptr);
             return f.hub.invokeMethod(0, 1, QStringLiteral("m"), std::nullopt);
         }},
        {"handler throws", WindowCallError::Reason::handlerFailed,
         [](HubFixture& f) {
             f.hub.setMethodHandler(0, [](WindowMethodCall, WindowId) -> QCoro::Task<Reply> {
                 throw std::runtime_error("bad argument");
                 // Never reached, but the co_return makes this lambda a coroutine. The exception
                 // is then carried in the task instead of leaving the call of the handler
                 // directly.
                 co_return std::nullopt;
             });
             return f.hub.invokeMethod(1, 0, QStringLiteral("m"), std::nullopt);
         }},
        {"closed window", WindowCallError::Reason::noSuchWindow,
         [](HubFixture& f) {
             // No events are drained in between: the id must count as gone as soon as closeWindow
             // returns, with the same reason as id 7, which never existed.
             f.hub.closeWindow(1);
             return f.hub.invokeMethod(0, 1, QStringLiteral("m"), std::nullopt);
         }},
    };
    for (const Case& c : cases) {
        // Each case gets its own fixture, since the cases replace handlers and close windows.
        HubFixture f(1);
        EXPECT_EQ(failureOf(c.call(f)), c.expected) << c.name;
    }
}

TEST(WindowHub, ACallToAStartingWindowWaitsForItsFirstHandlerButNotForEver) {
    // WHEN a call reaches a window whose page has not installed its handler yet THEN it is
    // answered once the handler comes; a window that closes, or never installs one within the
    // wait, fails the call.
    struct Case {
        const char* name;
        // What happens to the window while the call waits. An empty failure means that the call
        // must be answered.
        std::function<void(HubFixture&, WindowId)> meanwhile;
        std::optional<WindowCallError::Reason> failure;
    };
    const std::vector<Case> cases = {
        {"the handler comes",
         [](HubFixture& f, WindowId id) { f.hub.setMethodHandler(id, HubFixture::echoHandler(id)); },
         std::nullopt},
        {"the window closes", [](HubFixture& f, WindowId id) { f.hub.closeWindow(id); },
         WindowCallError::Reason::windowClosed},
        {"no handler in time", [](HubFixture&, WindowId) {}, WindowCallError::Reason::noHandler},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is created below and not by the fixture, which would give it a handler right
        // away.
        HubFixture f(0);
        // Shorter than the 300 ms the test lets pass later, so in the last case the wait has run
        // out by the time the result is checked.
        f.hub.setHandlerWait(std::chrono::milliseconds(150));
        const WindowId starting = f.hub.createWindow(QStringLiteral("{}"));
        drainEvents();
        std::optional<Reply> reply;
        std::optional<WindowCallError::Reason> reason;
        auto caller = [](WindowHub* hub, WindowId to, std::optional<Reply>* out,
                         std::optional<WindowCallError::Reason>* failed) -> QCoro::Task<void> {
            try {
                *out = co_await hub->invokeMethod(0, to, QStringLiteral("m"), QStringLiteral("a"));
            } catch (const WindowCallError& error) {
                *failed = error.reason();
            }
        };
        auto running = caller(&f.hub, starting, &reply, &reason);
        drainEvents();
        // The instance has started and the call was made, but it must neither be answered nor fail
        // while the window has no handler.
        EXPECT_FALSE(reply || reason) << "answered before the window had a handler";
        c.meanwhile(f, starting);
        QEventLoop wait;
        QTimer::singleShot(300, &wait, &QEventLoop::quit);
        // Real time has to pass here; draining events alone would not let the 150 ms run out.
        wait.exec();
        drainEvents();
        EXPECT_EQ(reason, c.failure);
        if (!c.failure) {
            // With the first created window this is "1:m:a:0", which shows that the method and
            // argument were kept during the wait.
            EXPECT_EQ(reply, Reply(QStringLiteral("%1:m:a:0").arg(starting)));
        }
    }
}

TEST(WindowHub, HandlerFailureCarriesItsText) {
    HubFixture f(0);
    f.hub.setMethodHandler(0, [](WindowMethodCall, WindowId) -> QCoro::Task<Reply> {
        throw std::runtime_error("bad argument");
        co_return std::nullopt;
    });
    try {
        (void)runTask(f.hub.invokeMethod(0, 0, QStringLiteral("m"), std::nullopt));
        FAIL() << "no error";
    } catch (const WindowCallError& error) {
        // The text of the exception thrown in the handler reaches the caller, although the type
        // has changed to WindowCallError.
        EXPECT_STREQ(error.what(), "bad argument");
    }
}

TEST(WindowHub, ClosingEitherSideFailsTheWaitingCallBeforeTheInstanceEnds) {
    // Window 0 is the target of the waiting call and window 1 its caller. Closing either one must
    // end the wait with the same reason.
    for (const WindowId closing : {WindowId{0}, WindowId{1}}) {
        HubFixture f(1);
        // Window 0 answers only after a while; window 1 is waiting for it.
        f.hub.setMethodHandler(0, [](WindowMethodCall, WindowId) -> QCoro::Task<Reply> {
            // Long enough for the window to be closed while the handler is still suspended.
            co_await QCoro::sleepFor(std::chrono::milliseconds(200));
            co_return QStringLiteral("late");
        });
        std::optional<WindowCallError::Reason> reason;
        // A copy of the journal taken when the caller goes on. If it is empty, no instance had
        // ended yet, so code that handles the failure still finds its own instance.
        std::vector<WindowId> endedWhenResumed;
        auto caller = [](HubFixture* fx, std::optional<WindowCallError::Reason>* out,
                         std::vector<WindowId>* ended) -> QCoro::Task<void> {
            try {
                (void)co_await fx->hub.invokeMethod(1, 0, QStringLiteral("m"), std::nullopt);
            } catch (const WindowCallError& error) {
                *out = error.reason();
            }
            *ended = fx->journal.ended;
        };
        auto running = caller(&f, &reason, &endedWhenResumed);
        drainEvents();
        f.hub.closeWindow(closing);
        // Checked before the events are drained: the window counts as closed at once.
        EXPECT_FALSE(f.hub.isOpen(closing));
        drainEvents();
        EXPECT_EQ(reason, WindowCallError::Reason::windowClosed) << "closing " << closing;
        EXPECT_TRUE(endedWhenResumed.empty()) << "the caller resumed after an instance ended";
        EXPECT_EQ(f.journal.ended, std::vector<WindowId>{closing});
        // The late answer finds nobody waiting and changes nothing.
        QEventLoop wait;
        // The 300 ms outlast the 200 ms of the handler, so the late answer arrives while the hub
        // still exists.
        QTimer::singleShot(300, &wait, &QEventLoop::quit);
        wait.exec();
    }
}

TEST(WindowHub, ANewHandlerReplacesTheOld) {
    HubFixture f(1);
    // 99 is not the id of a window. It marks replies of the new handler, as the old one would
    // answer with 0.
    f.hub.setMethodHandler(0, HubFixture::echoHandler(99));
    EXPECT_EQ(runTask(f.hub.invokeMethod(1, 0, QStringLiteral("m"), std::nullopt)),
              Reply(QStringLiteral("99:m:none:1")));
}

TEST(WindowHub, StartsEachInstanceWithItsWindowIdAndArgument) {
    Journal journal;
    WindowHub hub(
        [&journal](WindowHub& h, WindowId id, QStringList arguments) -> std::unique_ptr<WindowInstance> {
            journal.started.emplace_back(id, arguments);
            return std::make_unique<RecordingInstance>(journal, h, id);
        });
    hub.startMain({QStringLiteral("talvano"), QStringLiteral("--x")});
    ASSERT_EQ(journal.started.size(), 1u) << "the main instance starts at once";
    // The main window can be started only once; a second try throws and leaves the first as it is.
    EXPECT_THROW(hub.startMain({}), std::logic_error);

    const QString request = QStringLiteral("{\"windowType\":\"chat\"}");
    const WindowId first = hub.createWindow(request);
    const WindowId second = hub.createWindow(QStringLiteral("{}"));
    // The count is still 1, so the caller of createWindow has the new id in hand before code of
    // the new instance runs.
    EXPECT_EQ(journal.started.size(), 1u) << "a sub-window started inside createWindow";
    ASSERT_NE(hub.window(first), nullptr) << "the window exists before its instance starts";
    EXPECT_FALSE(hub.window(first)->isVisible());
    drainEvents();

    using Start = std::pair<WindowId, QStringList>;
    // The main instance gets its arguments as given. A sub-window gets a fixed first word, its id
    // as text and the request unchanged, for example "multi_window", "2" and "{}".
    EXPECT_EQ(journal.started,
              (std::vector<Start>{
                  {0, {QStringLiteral("talvano"), QStringLiteral("--x")}},
                  {1, {QStringLiteral("multi_window"), QStringLiteral("1"), request}},
                  {2, {QStringLiteral("multi_window"), QStringLiteral("2"), QStringLiteral("{}")}},
              }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(hub.windowIds(), (std::vector<WindowId>{0, 1, 2}));
}

TEST(WindowHub, WindowEndsItsInstanceBeforeItsWidget) {
    struct Case {
        const char* name;
        WindowId window;
        std::function<void(WindowHub&, WindowId)> close;
        // Whether the window is gone afterwards. If not, it must still be open, with no instance
        // ended and no signal sent.
        bool ends;
    };
    const auto refuse = [](QObject* watched, QEvent* event) {
        return watched && event->type() == QEvent::Close;
    };
    struct Refuser : QObject {
        std::function<bool(QObject*, QEvent*)> f;
        // Returning true stops the event, so the window never sees the Close and the hub must keep
        // it.
        bool eventFilter(QObject* o, QEvent* e) override { return f(o, e); }
    };
    const std::vector<Case> cases = {
        {"closeWindow on a sub-window", 1, [](WindowHub& h, WindowId id) { h.closeWindow(id); }, true},
        {"closeWindow on the main window", 0, [](WindowHub& h, WindowId id) { h.closeWindow(id); }, true},
        {"user closes a sub-window", 1, [](WindowHub& h, WindowId id) { h.window(id)->close(); }, true},
        {"user closes the main window", 0, [](WindowHub& h, WindowId id) { h.window(id)->close(); }, false},
        {"a filter refuses the close", 1,
         [refuse](WindowHub& h, WindowId id) {
             auto* filter = new Refuser;
             // The window owns the filter from here on and deletes it when it goes.
             filter->setParent(h.window(id));
             filter->f = refuse;
             h.window(id)->installEventFilter(filter);
             h.window(id)->close();
         },
         false},
    };
    for (const Case& c : cases) {
        HubFixture f(1);
        // Turns null when the widget is deleted, which the checks below use to see that it is
        // really gone.
        QPointer<QWidget> widget = f.hub.window(c.window);
        widget->show();
        std::vector<WindowId> closedSignals;
        QObject::connect(&f.hub, &WindowHub::windowClosed, [&](WindowId id) { closedSignals.push_back(id); });
        c.close(f.hub, c.window);
        drainEvents();
        if (c.ends) {
            EXPECT_EQ(f.journal.ended, std::vector<WindowId>{c.window}) << c.name;
            // The instance is destroyed first, while its widget exists. In the other order, an
            // instance could reach for a widget that is already gone.
            EXPECT_EQ(f.journal.widgetAliveAtEnd, std::vector<bool>{true}) << c.name;
            EXPECT_TRUE(widget.isNull()) << c.name;
            EXPECT_EQ(closedSignals, std::vector<WindowId>{c.window}) << c.name;
        } else {
            EXPECT_TRUE(f.journal.ended.empty()) << c.name;
            EXPECT_TRUE(f.hub.isOpen(c.window)) << c.name;
            EXPECT_TRUE(closedSignals.empty()) << c.name;
        }
    }
}

TEST(WindowHub, AStarterThatFailsLeavesNoWindow) {
    WindowHub hub([](WindowHub&, WindowId id, QStringList) -> std::unique_ptr<WindowInstance> {
        // Only the main window gets an instance. The null returned for other ids stands for a
        // start that failed.
        if (id == 0) {
            return std::make_unique<WindowInstance>();
        }
        return nullptr;
    });
    hub.startMain({});
    // An id comes back even though the start will fail, because the starter has not run yet.
    // Draining runs it, and the hub then removes the window.
    const WindowId id = hub.createWindow(QStringLiteral("bad"));
    drainEvents();
    EXPECT_FALSE(hub.isOpen(id));
    EXPECT_TRUE(hub.isOpen(0));
}

TEST(WindowHub, DestroyingTheHubEndsSubWindowsBeforeTheMainWindow) {
    // Lives outside the scope of the hub, as the instances write to it while the hub is destroyed.
    Journal journal;
    {
        WindowHub hub([&journal](WindowHub& h, WindowId id, QStringList) -> std::unique_ptr<WindowInstance> {
            return std::make_unique<RecordingInstance>(journal, h, id);
        });
        hub.startMain({});
        hub.createWindow(QString());
        hub.createWindow(QString());
        drainEvents();
    }
    // The reverse of the order of creation, with the main window last.
    EXPECT_EQ(journal.ended, (std::vector<WindowId>{2, 1, 0}));
    EXPECT_EQ(journal.widgetAliveAtEnd, (std::vector<bool>{true, true, true}));
}

namespace {

// A handler that answers only when the test opens the gate.
struct Gate {
    // Not owned, and room for one waiter only: a second coroutine waiting at the same gate would
    // overwrite the first.
    std::coroutine_handle<> waiting;
    bool open = false;
    // The awaiter points at the gate: GCC 12 copies an awaiter that is awaited by reference,
    // and a handle stored in the copy would never be resumed.
    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return gate->open; }
        void await_suspend(std::coroutine_handle<> handle) const noexcept { gate->waiting = handle; }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() noexcept { return Awaiter{this}; }
    void release() {
        // Set before the resume, so a coroutine that waits here again passes straight through.
        open = true;
        // The handle is cleared before it is used. The resumed coroutine may run to its end and
        // free its frame, and a second release must not resume it again.
        if (const auto handle = std::exchange(waiting, {})) {
            handle.resume();
        }
    }
};

// Sets its flag when the coroutine frame that holds it is destroyed.
struct FrameGone {
    // Has to outlive the coroutine frame, since the destructor writes to it.
    bool* gone;
    ~FrameGone() { *gone = true; }
};

// The link is taken by value, so the frame holds its own copy and the caller may pass a temporary.
// The last flag is set only when a reply arrives: a failed call throws past it, and a destroyed
// frame never gets there.
platform::OwnedTask callMainWindow(WindowLink link, bool* frameGone, bool* resumed) {
    // A local of the coroutine is destroyed with its frame, whether the body ends or the frame is
    // destroyed while it waits.
    const FrameGone guard{frameGone};
    auto calling = link.invokeMethod(0, QStringLiteral("slow"));
    (void)co_await std::move(calling);
    *resumed = true;
}

} // namespace

TEST(WindowHub, ACallOfAnOwnedTaskEndsWhenItsOwnerGoes) {
    struct Case {
        const char* name;
        bool ownerGoesBeforeTheCallIsMade;
    };
    const std::vector<Case> cases = {
        {"owner gone while the handler works", false},
        {"owner gone before the call reached the hub", true},
    };
    for (const Case& c : cases) {
        HubFixture f(1);
        Gate gate;
        int handlerRuns = 0;
        f.hub.setMethodHandler(0, [&](WindowMethodCall, WindowId) -> QCoro::Task<Reply> {
            ++handlerRuns;
            co_await gate;
            co_return QStringLiteral("late");
        });
        platform::NullLogger log;
        auto owner = std::make_unique<QObject>();
        bool frameGone = false;
        bool resumed = false;
        // Ties the task to the owner: when the owner is destroyed, the waiting frame must go with
        // it.
        platform::spawnFor(owner.get(), callMainWindow(WindowLink(f.hub, 1), &frameGone, &resumed), log);
        // With draining, the handler is running and waits at the gate when the owner goes. Without
        // it, the call has been made but its handler has not started, and then it must not start
        // at all.
        if (!c.ownerGoesBeforeTheCallIsMade) {
            drainEvents();
            ASSERT_EQ(handlerRuns, 1) << c.name;
        }
        owner.reset();
        drainEvents();
        EXPECT_TRUE(frameGone) << c.name << ": the caller still waits for the reply";
        // Ending the caller does not undo a handler that has begun, so the count stays 1 in the
        // first case; in the second it must be 0.
        EXPECT_EQ(handlerRuns, c.ownerGoesBeforeTheCallIsMade ? 0 : 1) << c.name;
        // The late reply reaches nobody.
        ASSERT_EQ(static_cast<bool>(gate.waiting), !c.ownerGoesBeforeTheCallIsMade) << c.name;
        // In the first case this resumes the handler, whose reply then has no receiver. In the
        // second nobody waits at the gate, so it only opens.
        gate.release();
        drainEvents();
        EXPECT_FALSE(resumed) << c.name;
        // The hub serves other callers as before.
        EXPECT_EQ(runTask(WindowLink(f.hub, 0).invokeMethod(1, QStringLiteral("ping"))),
                  QStringLiteral("1:ping:none:0"))
            << c.name;
    }
}
