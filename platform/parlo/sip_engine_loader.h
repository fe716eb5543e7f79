#pragma once

#include "platform/parlo/sip_backend.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::parlo {

class Engine;

enum class EngineKind { StandIn, Sip };

// Which inner working the configuration file asks for: no file, or one with only a "sip" section, runs
// the SIP engine (with *settings filled); a stand-in scenario (also an empty one, "{}") runs the stand-in.
// nullopt with *error set when the file cannot be read or its "sip" section is wrong.
std::optional<EngineKind> selectEngine(const std::string& configPath, SipSettings* settings,
                                       std::string* error);

// The SIP engine as libparlo sees it. libparlo_sip (and the SIP stack with it) is opened only at the
// first operation that needs the stack, so a signed-out start maps none of it.
class SipEngineLoader : public SipHost {
public:
    SipEngineLoader(Engine& engine, SipSettings settings);
    ~SipEngineLoader() override;
    SipEngineLoader(const SipEngineLoader&) = delete;
    SipEngineLoader& operator=(const SipEngineLoader&) = delete;

    nlohmann::json call(const std::string& operation, const nlohmann::json& args);
    void stop();
    // Whether the stack library is open (tests and measurements).
    bool loaded() const;

    void emit(const char* listener, const char* slot, const nlohmann::json& args) override;
    void log(const std::string& line, SipLogLevel level = SipLogLevel::info) override;
    std::shared_ptr<FrameSink> frameSink(const std::string& rendererId) override;

private:
    SipBackend* backend(); // opens the library on first use; null when it cannot
    std::optional<nlohmann::json> answerWithoutStack(const std::string& operation) const;

    Engine& _engine;
    SipSettings _settings;
    mutable std::mutex _mutex;
    void* _library = nullptr;
    std::unique_ptr<SipBackend> _backend;
    bool _failed = false;
    bool _stopped = false;
};

} // namespace platform::parlo
