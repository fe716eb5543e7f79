#pragma once

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/library_context.h"
#include "platform/parlo/parlosim.h"

#include <QFile>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace parlokit {
// The engine's client is one per process; tests and screens start and end it more than once.
struct AppClientControllerTestAccess {
    static void reset() { AppClientController::clientSlot().reset(); }
};
} // namespace parlokit

namespace testsupport {

// Writes the stand-in's scenario (sip.yaml) into the engine folder; false when it cannot.
inline bool writeEngineScenario(const QString& folder, const char* yaml) {
    QFile file(folder + QStringLiteral("/sip.yaml"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    file.write(yaml);
    return true;
}

// Sends one command to the stand-in and returns its reply.
inline nlohmann::json engineCommand(const nlohmann::json& c) {
    char* reply = parlosim_command(c.dump().c_str());
    auto out = nlohmann::json::parse(reply);
    parlosim_free(reply);
    return out;
}

// The stand-in's journal entries of one operation, oldest first.
inline std::vector<nlohmann::json> engineJournal(const std::string& op) {
    std::vector<nlohmann::json> out;
    const nlohmann::json journal = engineCommand({{"cmd", "journal"}});
    for (const auto& e : journal["entries"]) {
        if (e.value("op", std::string()) == op) {
            out.push_back(e);
        }
    }
    return out;
}

// A fresh stand-in and no engine client, so the next test can start the engine again.
inline void resetEngineStandIn() {
    parlosim_reset();
    parlokit::LibraryContext::shutdown();
    parlokit::AppClientControllerTestAccess::reset();
}

} // namespace testsupport
