/*
 * Checks the life of the binding runtime: opening the engine library, starting the worker that
 * waits for callbacks, passing wake-ups to the UI thread, and stopping. Tests start through
 * startEngine or call LibraryContext::init with a library of their own, then pump the UI loop and
 * compare recorded events, wake-up messages and the engine's log entries. The failure tests also
 * check that a start that throws leaves no queue id, worker or wake-up port behind.
 */
#include "binding_fixture.h"

#include "parlokit/bindings/client.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/library_context.h"
#include "parlokit/bindings/native_errors.h"
#include "parlokit/bindings/wake_up_port.h"

#include "platform/parlo/parlosim.h"

#include <QTest>
#include <QThread>

#include <filesystem>

using namespace parlokit;
using namespace parlotest;
using json = nlohmann::json;

namespace {

std::string besideExecutable(const char* name) {
    // Resolves the running binary through /proc, so the result does not depend on the working
    // directory.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// Counts the wake-up messages the UI thread handled and what had run by then.
struct WakeUps {
    std::vector<int> messages;
    // Number of recorded events at each message, parallel to messages.
    std::vector<std::size_t> eventsSeen;
    QMetaObject::Connection connection;
    // The lambda keeps this and the recorder by reference, so the object must stay where it was
    // built and the recorder must outlive the connection.
    WakeUps(WakeUpPort* port, const Recorder& recorder) {
        connection = QObject::connect(port, &WakeUpPort::received, [this, &recorder](int m) {
            messages.push_back(m);
            eventsSeen.push_back(recorder.events.size());
        });
    }
    // The port can live longer than this local object, so the lambda must not stay connected.
    ~WakeUps() { QObject::disconnect(connection); }
};

} // namespace

TEST_F(BindingTest, TheLibraryIsOpenedBesideTheExecutableAndThePumpRuns) {
    startEngine();
    EXPECT_FALSE(LibraryContext::nativeLibrary().isProcess());
    EXPECT_EQ(LibraryContext::nativeLibrary().path(), besideExecutable("libparlo_bindings.so"));
    EXPECT_GT(LibraryContext::isolateId(), 0);
    EXPECT_EQ(lastEntry("library_callbacks_queue_init")["args"]["flag"], 1);
    EXPECT_TRUE(LibraryContext::workerRunning());
}

TEST_F(BindingTest, ThreeQueuedEventsRunInOneExecuteInQueueOrder) {
    startEngine();
    WakeUps wakeUps(LibraryContext::wakeUpPort(), recorder);
    // Nothing is handled until the UI thread's loop runs again.
    emitEvent("call", "callStateChanged", {"talvano", "1", "RINGING", 180});
    emitEvent("call", "audioMuted", {"1", true});
    emitEvent("call", "conferenceRemoved", {"talvano", "9"});
    ASSERT_TRUE(pumpUntil([&] { return !wakeUps.messages.empty(); }));
    // Three events were queued, yet there is one message, and all three had run by the time it was
    // reported.
    EXPECT_EQ(wakeUps.messages.front(), 1);
    EXPECT_EQ(wakeUps.eventsSeen.front(), 3u);
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[0].method, "callStateChanged");
    EXPECT_EQ(recorder.events[1].method, "audioMuted");
    EXPECT_EQ(recorder.events[2].method, "conferenceRemoved");

    // The queue is drained: time-outs of the engine's wait post nothing.
    QTest::qWait(150);
    EXPECT_EQ(wakeUps.messages.size(), 1u);
    EXPECT_EQ(recorder.events.size(), 3u);
}

TEST_F(BindingTest, StoppingPostsZeroAndOneLastExecuteThenNothing) {
    startEngine();
    WakeUps wakeUps(LibraryContext::wakeUpPort(), recorder);
    emitEvent("call", "transferFailed", json::array());
    AppClientController::client().exit();
    ASSERT_TRUE(pumpUntil([&] { return !wakeUps.messages.empty() && wakeUps.messages.back() == 0; }));
    // The event was queued before exit and is still delivered, exactly once.
    EXPECT_EQ(recorder.of("transferFailed").size(), 1u);
    EXPECT_FALSE(LibraryContext::workerRunning());
    // The number of messages is left open, because the event may have had its own wake-up before
    // the final 0. What counts is that it no longer grows.
    const auto handled = wakeUps.messages.size();
    QTest::qWait(100);
    EXPECT_EQ(wakeUps.messages.size(), handled);
}

TEST_F(BindingTest, AnOperationBeforeInitPassesQueueIdMinusOne) {
    // Nothing opened yet: the lookup falls back to the default library, then to the
    // process, which links the engine here.
    ConfigurationController::getAccountList();
    // -1 is the queue id for as long as init has not succeeded.
    EXPECT_EQ(lastEntry("ConfigurationController.getAccountList")["queue"], -1);
    EXPECT_EQ(LibraryContext::isolateId(), -1);
}

TEST_F(BindingTest, ALibraryThatCannotBeOpenedFallsBackToTheProcessSymbols) {
    LibraryContext::init(QStringLiteral("libparlo_bindings_absent.so"));
    EXPECT_TRUE(LibraryContext::nativeLibrary().isProcess());
    EXPECT_GT(LibraryContext::isolateId(), 0);
    EXPECT_TRUE(LibraryContext::workerRunning());
    // Every entry point is still found and the pump runs.
    auto client = Client::make();
    // The client is set up by hand here, and loadSignals has to come before the event so that a
    // listener is registered for it.
    EXPECT_TRUE(client->startLibrary(AppClientController::configurationPath(folder), QString()));
    client->loadSignals(call, configuration, presence, video);
    emitEvent("video", "deviceAdded", {"cam"});
    ASSERT_TRUE(pumpUntil([&] { return recorder.events.size() == 1; }));
    EXPECT_EQ(recorder.events[0].method, "deviceAdded");
}

TEST_F(BindingTest, ALibraryWithoutTheEntryPointsFailsWithTheFixedFirstLine) {
    try {
        // The maths library exists and can be opened, so the failure comes from the symbol lookup.
        // An absent file would lead to the process fallback instead.
        LibraryContext::init(QStringLiteral("libm.so.6"));
        FAIL() << "init succeeded";
    } catch (const ArgumentError& e) {
        const std::string message = e.what();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(message.rfind(std::string(missingEntryPointLine) + "\n", 0), 0u) << message;
        EXPECT_NE(message.find("parlokit_vm_dl_initialize"), std::string::npos);
    }
    EXPECT_EQ(LibraryContext::isolateId(), -1);
    EXPECT_FALSE(LibraryContext::workerRunning());
    EXPECT_EQ(LibraryContext::wakeUpPort(), nullptr);
}

TEST_F(BindingTest, ALibraryWithoutTheExecuteEntryLeavesNothingStarted) {
    const std::string path = besideExecutable("libparlokit_no_execute_engine.so");
    try {
        LibraryContext::init(QString::fromStdString(path));
        FAIL() << "init succeeded";
    } catch (const ArgumentError& e) {
        EXPECT_NE(std::string(e.what()).find("parlokit_library_execute_callbacks"), std::string::npos);
    }
    // The opened library stays selected even though the start failed.
    EXPECT_EQ(LibraryContext::nativeLibrary().path(), path);
    // The odd engine's queue init answers 42, so -1 shows that no such id was kept.
    EXPECT_EQ(LibraryContext::isolateId(), -1);
    EXPECT_FALSE(LibraryContext::workerRunning());
    EXPECT_EQ(LibraryContext::wakeUpPort(), nullptr);
}

TEST_F(BindingTest, AnInteropInitialisationOtherThanOneStopsTheStart) {
    parlosim_fault("interopInit", 1);
    EXPECT_THROW(AppClientController::init(), UnsupportedError);
    EXPECT_EQ(LibraryContext::isolateId(), -1);
    EXPECT_FALSE(LibraryContext::workerRunning());
    // The interop step comes before the queue and the client, so neither may appear in the
    // engine's log.
    EXPECT_TRUE(entriesOf("library_callbacks_queue_init").empty());
    EXPECT_TRUE(entriesOf("Client.make").empty());
    EXPECT_FALSE(AppClientController::hasClient());
    EXPECT_THROW(AppClientController::client(), LateInitializationError);
}

TEST_F(BindingTest, ListenerCodeRunsOnTheUiThreadOnly) {
    startEngine();
    emitEvent("presence", "serverError", {"talvano", "E", "M"});
    emitEvent("configuration", "accountsChanged", json::array());
    ASSERT_TRUE(pumpUntil([&] { return recorder.events.size() == 2; }));
    // Equality with a one-element set fails as soon as a single method ran on another thread.
    EXPECT_EQ(recorder.threads, std::set<const void*>{QThread::currentThread()});
}

TEST_F(BindingTest, AnOddWaitResultIsTracedOnceAndTakenAsATimeOut) {
    const std::string path = besideExecutable("libparlokit_odd_engine.so");
    // Capturing starts before init, because the worker may call the engine's wait, and trace its
    // result, right away.
    testing::internal::CaptureStdout();
    LibraryContext::init(QString::fromStdString(path));
    EXPECT_EQ(LibraryContext::nativeLibrary().path(), path);
    EXPECT_EQ(LibraryContext::isolateId(), 42);
    // Connecting after init loses nothing: wake-ups are handled only once the UI loop runs in
    // pumpUntil.
    WakeUps wakeUps(LibraryContext::wakeUpPort(), recorder);
    const bool stopped = pumpUntil([&] { return !wakeUps.messages.empty() && wakeUps.messages.back() == 0; });
    // Ends the capture before the assertion, so a failed test does not leave stdout redirected.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(wakeUps.messages, (std::vector<int>{1, 0}));
    EXPECT_FALSE(LibraryContext::workerRunning());

    // Opening the same path again gives the library already loaded, so these are the counters the
    // worker has driven.
    auto library = NativeLibrary::open(path);
    auto executes = reinterpret_cast<int (*)()>(library.lookup("odd_engine_executes"));
    auto waits = reinterpret_cast<int (*)()>(library.lookup("odd_engine_waits"));
    // One execute belongs to the wake-up and one to the stop.
    EXPECT_EQ(executes(), 2);
    // Three results of 7, one wake-up and one stop make five waits. The three odd results posted
    // no message.
    EXPECT_EQ(waits(), 5);
    std::size_t traced = 0;
    for (std::size_t at = out.find("returned 7"); at != std::string::npos;
         at = out.find("returned 7", at + 1))
        ++traced;
    // The engine returned 7 three times, but only the first is traced.
    EXPECT_EQ(traced, 1u) << out;
}
