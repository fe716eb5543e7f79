#pragma once

#include "recording_listeners.h"

#include "parlokit/bindings/app_client_controller.h"

#include <QString>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <ostream>
#include <string>

namespace parlokit {
// Lets the tests start the engine more than once per process.
struct AppClientControllerTestAccess {
    static void reset();
};
} // namespace parlokit

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace parlotest {

// A manual-clock scenario with a short engine wait.
extern const char* const testScenario;

// The engine stand-in, reset around each test; the binding is opened the way the
// application opens it. After each test no engine handle is left alive.
class BindingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // AppClientController::init, start and loadNotifiers with the recording listeners.
    void startEngine();
    // Runs the UI thread's event loop until done() holds (bounded).
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
    // Queues one listener callback in the engine.
    void emitEvent(const char* listener, const char* slot, const nlohmann::json& args);

    static nlohmann::json command(const nlohmann::json& c);
    static nlohmann::json journal();
    // The entries of one operation, in order.
    static std::vector<nlohmann::json> entriesOf(const std::string& op);
    static nlohmann::json lastEntry(const std::string& op);
    static std::vector<nlohmann::json> callbackResults();
    static nlohmann::json handleCounts();

    QString folder;
    Recorder recorder;
    RecordingCallNotifier call{recorder};
    RecordingConfigurationNotifier configuration{recorder};
    RecordingPresenceNotifier presence{recorder};
    RecordingVideoNotifier video{recorder};
};

} // namespace parlotest
