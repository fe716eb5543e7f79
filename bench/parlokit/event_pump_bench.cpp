// 10,000 engine events queued and drained by one wake-up of the pump, next to
// calling the same listener method directly.
#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/call_notifier.h"
#include "parlokit/bindings/configuration_notifier.h"
#include "parlokit/bindings/library_context.h"
#include "parlokit/bindings/native_base.h"
#include "parlokit/bindings/presence_notifier.h"
#include "parlokit/bindings/video_notifier.h"

#include "platform/parlo/parlosim.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

// Shared by the three benchmarks, so that their per-event figures rest on the same number of
// calls.
constexpr int burst = 10000;

// Only callStateChanged does any work; the other overrides are empty because the interface demands
// them and the bursts do not emit them.
class CountingCallNotifier final : public parlokit::CallNotifier {
public:
    // The drain loop waits on this value. It can be a plain integer because the pump calls the
    // listener on the thread that reads it.
    int64_t count = 0;
    int64_t checksum = 0;
    void callStateChanged(const QString& accountId, const QString& callId, const QString& state,
                          int code) override {
        ++count;
        // Uses every argument, so none of the converted values goes unread. The event with call id
        // "42" adds 7 + 2 + 7 + 200 = 216.
        checksum += accountId.size() + callId.size() + state.size() + code;
    }
    void transferFailed() override {}
    void transferSucceeded() override {}
    void recordPlaybackStopped(const QString&) override {}
    void videoSenderNatResolved(const QString&) override {}
    void voiceMailNotify(const QString&, int, int, int) override {}
    void incomingMessage(const QString&, const QString&, const QString&,
                         const parlokit::StringMap&) override {}
    void incomingCall(const QString&, const QString&, const QString&) override {}
    void incomingCallWithMedia(const QString&, const QString&, const QString&,
                               const parlokit::MediaList&) override {}
    void mediaChangeRequested(const QString&, const QString&, const parlokit::MediaList&) override {}
    void recordPlaybackFilepath(const QString&, const QString&) override {}
    void conferenceCreated(const QString&, const QString&) override {}
    void conferenceChanged(const QString&, const QString&, const QString&) override {}
    void conferenceRemoved(const QString&, const QString&) override {}
    void updatePlaybackScale(const QString&, int, int) override {}
    void newCall(const QString&, const QString&, const QString&) override {}
    void recordingStateChanged(const QString&, int) override {}
    void recordStateChange(const QString&, int) override {}
    void onRtcpReportReceived(const QString&, const parlokit::StringIntMap&) override {}
    void onConferenceInfosUpdated(const QString&, const parlokit::MediaList&) override {}
    void peerHold(const QString&, bool) override {}
    void audioMuted(const QString&, bool) override {}
    void videoMuted(const QString&, bool) override {}
    void connectionUpdate(const QString&, int) override {}
    void remoteRecordingChanged(const QString&, const QString&, bool) override {}
    void mediaNegotiationStatus(const QString&, const QString&, const parlokit::MediaList&) override {}
};

// loadNotifiers takes four listeners together, so the three interfaces not being measured get
// implementations that do nothing.
class QuietConfigurationNotifier final : public parlokit::ConfigurationNotifier {
public:
    void volumeChanged(const QString&, double) override {}
    void accountsChanged() override {}
    void historyChanged() override {}
    void accountDetailsChanged(const QString&, const parlokit::StringMap&) override {}
    void registrationStateChanged(const QString&, const QString&, int, const QString&) override {}
    void volatileAccountDetailsChanged(const QString&, const parlokit::StringMap&) override {}
    void incomingAccountMessage(const QString&, const QString&, const QString&,
                                const parlokit::StringMap&) override {}
    void accountMessageStatusChanged(const QString&, const QString&, const QString&, const QString&,
                                     int) override {}
    void activeCallsChanged(const QString&, const QString&, const parlokit::MediaList&) override {}
    // Leaves the memory behind the pointer untouched.
    void getHardwareAudioFormat(void**) override {}
    void getAppDataPath(const QString&, const QStringList&) override {}
    void getDeviceName(const QStringList&) override {}
    void hardwareDecodingChanged(bool) override {}
    void hardwareEncodingChanged(bool) override {}
    void audioMeter(const QString&, double) override {}
    void messageSend(const QString&) override {}
    void mediaParametersChanged(const QString&) override {}
};

class QuietPresenceNotifier final : public parlokit::PresenceNotifier {
public:
    void serverError(const QString&, const QString&, const QString&) override {}
    void newBuddyNotification(const QString&, const QString&, int, const QString&) override {}
    void subscriptionStateChanged(const QString&, const QString&, int) override {}
};

class QuietVideoNotifier final : public parlokit::VideoNotifier {
public:
    void startCapture(const QString&) override {}
    void stopCapture(const QString&) override {}
    void decodingStarted(const QString&, const QString&, int, int, bool) override {}
    void decodingStopped(const QString&, const QString&, bool) override {}
    void deviceAdded(const QString&) override {}
};

// Holds the started engine with its folder and listeners. The listeners are handed over by
// reference, so they are members and live as long as this object.
struct Engine {
    QTemporaryDir folder;
    CountingCallNotifier call;
    QuietConfigurationNotifier configuration;
    QuietPresenceNotifier presence;
    QuietVideoNotifier video;

    Engine() {
        // The configuration has to be on disk before start() is given the folder. Closing the file
        // flushes it.
        QFile config(folder.path() + QStringLiteral("/sip.yaml"));
        config.open(QIODevice::WriteOnly);
        config.write("engine:\n  manualClock: true\n  waitTimeoutMs: 50\n");
        config.close();
        // The simulator is reset before init so that the engine starts from a fresh state; the
        // listeners are attached last, once the client has been started.
        parlosim_reset();
        parlokit::AppClientController::init();
        parlokit::AppClientController::start(folder.path());
        parlokit::AppClientController::loadNotifiers(call, configuration, presence, video);
    }
};

// Created on the first call, which comes from a running benchmark and so after main has made the
// application object. Later calls return the same engine, so starting it happens once and outside
// the timed sections.
Engine& engine() {
    static Engine e;
    return e;
}

void queueBurst() {
    for (int i = 0; i < burst; ++i) {
        // The arguments form a JSON array in the order of callStateChanged's parameters. For i =
        // 42 it reads ["talvano","42","CURRENT",200].
        const std::string args = "[\"talvano\",\"" + std::to_string(i) + "\",\"CURRENT\",200]";
        parlosim_emit("call", "callStateChanged", args.c_str());
    }
}

// The binding: one wake-up of the pump drains the queued burst on this thread.
void BM_DrainBurstThroughThePump(benchmark::State& state) {
    Engine& e = engine();
    for (auto _ : state) {
        // Queued before the timer starts, so building the texts and emitting the events is not
        // counted.
        queueBurst();
        // The count is read after queueing and still excludes the burst, because events are
        // delivered only while the loop below processes them. Were some delivered earlier, the
        // target would be too high and the wait would not end. In the second iteration it is
        // 10,000 + 10,000.
        const int64_t target = e.call.count + burst;
        QElapsedTimer timer;
        timer.start();
        // Keeps processing until the last event has arrived, so the result is right even if one
        // call does not drain the whole burst.
        while (e.call.count < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    // Rate and invert together turn events per second into seconds per event. If 20 iterations, or
    // 200,000 events, took 0.04 s, the value would be 200 ns.
    state.counters["per_event_ns"] =
        benchmark::Counter(static_cast<double>(burst) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(e.call.checksum);
}
BENCHMARK(BM_DrainBurstThroughThePump)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The same listener method called directly with values already in application form.
void BM_DirectListenerCalls(benchmark::State& state) {
    Engine& e = engine();
    // The ids are made before the loop, so the timed part holds no conversion from numbers to
    // text.
    std::vector<QString> ids;
    for (int i = 0; i < burst; ++i)
        ids.push_back(QString::number(i));
    const QString account = QStringLiteral("talvano");
    const QString current = QStringLiteral("CURRENT");
    // Calling through the interface keeps this the same kind of call as the binding makes, not one
    // on the concrete class.
    parlokit::CallNotifier& listener = e.call;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < burst; ++i)
            listener.callStateChanged(account, ids[static_cast<std::size_t>(i)], current, 200);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["per_event_ns"] =
        benchmark::Counter(static_cast<double>(burst) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(e.call.checksum);
}
BENCHMARK(BM_DirectListenerCalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The engine's own floor: the same burst delivered to a bare C callback that only
// reads and releases its three texts, with no conversion to application values.
struct RawCounter {
    // Plays the part of CountingCallNotifier's count for the bare callbacks: the drain loop waits
    // for it to reach its target.
    int64_t count = 0;
    std::size_t bytes = 0;
};

// The listener argument is the pointer given when the proxy was created, here the RawCounter. The
// callback owns the three text handles it receives and has to release each of them once.
uint8_t rawCallStateChanged(void* listener, parlo_string* accountId, parlo_string* callId,
                            parlo_string* state, int32_t code) {
    auto* counter = static_cast<RawCounter*>(listener);
    for (parlo_string* text : {accountId, callId, state}) {
        // The length is taken before the release, because the characters belong to the handle.
        counter->bytes += std::strlen(parlokit_std_string_get_value(text));
        parlokit_std_string_release_handle(text);
    }
    counter->bytes += static_cast<std::size_t>(code);
    ++counter->count;
    return 0;
}

// The comma leads because the slot list follows "&counter" directly in the calls below. It also
// means that no comma may be written there.
#define PARLOBENCH_NULL_SLOT(IFACE, N, NAME, PARAMS) , nullptr
// Slot 0 gets the counting callback and the others null. The branch has to be "if constexpr": the
// callback's type fits only slot 0's function type, and for the other slots the discarded return
// is never compiled. This relies on callStateChanged being the first slot of CallNotifier.
template <int N, class Fn> constexpr Fn rawSlot() {
    if constexpr (N == 0)
        return &rawCallStateChanged;
    else
        return nullptr;
}
// Pastes interface and method into the slot's function type, in the form
// parlo_CallNotifier_callStateChanged_fn, so each slot is checked against its own signature.
#define PARLOBENCH_RAW_SLOT(IFACE, N, NAME, PARAMS) , rawSlot<N, parlo_##IFACE##_##NAME##_fn>()

void BM_DrainBurstToBareCallbacks(benchmark::State& state) {
    // Makes sure that the engine is started before its client handle is taken.
    Engine& e = engine();
    // The proxies keep this local's address, so they must be replaced as the engine's listeners
    // before the function returns; the last statement does that.
    RawCounter counter;
    // The cast to a reference throws std::bad_cast if the client is not a NativeBase. The handle
    // stays the client's own and is not released here.
    auto* handle = static_cast<parlo_Client*>(
        dynamic_cast<parlokit::NativeBase&>(parlokit::AppClientController::client()).handle());
    const int32_t queue = parlokit::LibraryContext::isolateId();
    // Each of the four proxies gets its own number, from 9999 down to 9996, and the same queue
    // that loadSignals receives.
    auto* raw = parlokit_bindings_CallNotifier_create_proxy(
        9999, queue, &counter PARLO_CallNotifier_SLOTS(PARLOBENCH_RAW_SLOT));
    auto* conf = parlokit_bindings_ConfigurationNotifier_create_proxy(
        9998, queue, &counter PARLO_ConfigurationNotifier_SLOTS(PARLOBENCH_NULL_SLOT));
    auto* pres = parlokit_bindings_PresenceNotifier_create_proxy(
        9997, queue, &counter PARLO_PresenceNotifier_SLOTS(PARLOBENCH_NULL_SLOT));
    auto* vid = parlokit_bindings_VideoNotifier_create_proxy(
        9996, queue, &counter PARLO_VideoNotifier_SLOTS(PARLOBENCH_NULL_SLOT));
    // Puts the bare callbacks in the place of the binding's listeners, so from here on bursts
    // raise counter.count and not e.call.count.
    parlokit_bindings_Client_loadSignals__CallNotifier_ConfigurationNotifier_PresenceNotifier_VideoNotifier(
        handle, queue, raw, conf, pres, vid);
    // These releases give up only this function's handles. They come after loadSignals, and the
    // callbacks go on being called in the loop below.
    parlokit_bindings_CallNotifier_release_handle(raw);
    parlokit_bindings_ConfigurationNotifier_release_handle(conf);
    parlokit_bindings_PresenceNotifier_release_handle(pres);
    parlokit_bindings_VideoNotifier_release_handle(vid);
    for (auto _ : state) {
        queueBurst();
        // Follows the same rule as in the pump benchmark: the burst is queued, but nothing of it
        // has been counted yet.
        const int64_t target = counter.count + burst;
        QElapsedTimer timer;
        timer.start();
        while (counter.count < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    // The same formula as in the other two runs, so the three per-event values can be compared
    // directly.
    state.counters["per_event_ns"] =
        benchmark::Counter(static_cast<double>(burst) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(counter.bytes);
    // Back to the binding's listeners for the other runs.
    parlokit::AppClientController::loadNotifiers(e.call, e.configuration, e.presence, e.video);
}
BENCHMARK(BM_DrainBurstToBareCallbacks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    // Has to exist before the first benchmark runs, since the drain loops process events through
    // it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The engine is shut down only after the last benchmark, as they all share it: first the
    // client exits, then the simulator is reset, and the library context goes last.
    parlokit::AppClientController::client().exit();
    parlosim_reset();
    parlokit::LibraryContext::shutdown();
    return 0;
}
