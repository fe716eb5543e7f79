/*
 * Chooses the engine from a YAML file and, for the SIP engine, opens libparlo_sip on demand and
 * carries calls and events between it and the Engine. selectEngine fills a SipSettings; the loader
 * keeps its own and hands the library a pointer to it. call answers what it can from those
 * settings and creates the backend at the first operation that needs one. Events, log lines and
 * frame sink lookups come back through methods that do not take _mutex, which call holds while the
 * backend works. After stop no backend is created again.
 */
#include "platform/parlo/sip_engine_loader.h"

#include "platform/parlo/engine.h"
#include "platform/parlo/parlo_log_sink.h"
#include "platform/parlo/slot_table.h"
#include "platform/parlo/video_model.h"

#include <yaml-cpp/yaml.h>

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

namespace platform::parlo {

namespace {

// Must match the keys read in readSipSection: one missing here is refused as unknown, one that is
// only here is accepted and ignored. profileDir is absent because it comes from the file's path.
const std::set<std::string> sipKeys = {"transport", "port", "logLevel", "applicationProxy", "homePath", "audioFiles",
                                     "videoTestPattern", "videoTestPatternColour"};

// False means *error is set; settings read before the bad one have already been written. A value
// of the wrong type, such as a word for port, throws a YAML exception that selectEngine catches.
bool readSipSection(const YAML::Node& node, SipSettings* settings, std::string* error) {
    if (node.IsNull())
        return true;
    if (!node.IsMap()) {
        *error = "the sip section is not a mapping";
        return false;
    }
    for (const auto& entry : node) {
        auto key = entry.first.as<std::string>();
        if (!sipKeys.count(key)) {
            *error = "unknown key sip." + key;
            return false;
        }
    }
    if (node["transport"]) {
        // Lower-cased first, so "TLS" is taken as "tls"; logLevel below has to match its case
        // exactly.
        auto t = node["transport"].as<std::string>();
        for (auto& c : t)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (t != "udp" && t != "tcp" && t != "tls") {
            *error = "sip.transport must be udp, tcp or tls";
            return false;
        }
        settings->transport = t;
    }
    if (node["port"]) {
        int port = node["port"].as<int>();
        if (port < -1 || port > 65535) {
            *error = "sip.port must be -1 (the account's), 0 (any free one) or a port number";
            return false;
        }
        settings->port = port;
    }
    if (node["logLevel"]) {
        auto level = node["logLevel"].as<std::string>();
        if (level != "debug" && level != "message" && level != "warning" && level != "error") {
            *error = "sip.logLevel must be debug, message, warning or error";
            return false;
        }
        settings->logLevel = level;
    }
    if (node["applicationProxy"])
        settings->applicationProxy = node["applicationProxy"].as<std::string>();
    if (node["audioFiles"])
        settings->audioFiles = node["audioFiles"].as<bool>();
    if (node["videoTestPattern"])
        settings->videoTestPattern = node["videoTestPattern"].as<bool>();
    // The value needs quotes in the file, since a # after a space starts a YAML comment. The form
    // is the one yuvOfColour accepts, so a bad colour is reported while the configuration is read.
    if (node["videoTestPatternColour"]) {
        auto colour = node["videoTestPatternColour"].as<std::string>();
        bool hex = colour.size() == 7 && colour[0] == '#' &&
                   std::all_of(colour.begin() + 1, colour.end(),
                               [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
        if (!hex) {
            *error = "sip.videoTestPatternColour must be a colour as #rrggbb";
            return false;
        }
        settings->videoTestPatternColour = colour;
    }
    if (node["homePath"])
        settings->homePath = node["homePath"].as<std::string>();
    return true;
}

// Asks the dynamic linker which module holds selectEngine, so the SIP library is looked for beside
// that module and not in the working directory.
std::string ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&selectEngine), &info) == 0 || !info.dli_fname)
        return {};
    return std::filesystem::path(info.dli_fname).parent_path().string();
}

} // namespace

// A missing file or one with sip as its sole key gives Sip, a file without sip gives StandIn, and
// a mixed or invalid one gives nothing, with *error set. profileDir is filled in even when the
// file does not exist.
std::optional<EngineKind> selectEngine(const std::string& configPath, SipSettings* settings,
                                       std::string* error) {
    std::error_code ec;
    auto path = std::filesystem::path(configPath);
    settings->profileDir = path.parent_path().string();
    // An ordinary profile has no file: its defaults are the SIP engine's.
    if (!std::filesystem::exists(path, ec))
        return EngineKind::Sip;
    try {
        YAML::Node root = YAML::LoadFile(configPath);
        if (!root.IsMap() || !root["sip"])
            return EngineKind::StandIn;
        for (const auto& entry : root) {
            if (entry.first.as<std::string>() != "sip") {
                *error = "the sip section cannot be mixed with the stand-in's scenario (" +
                         entry.first.as<std::string>() + ")";
                return std::nullopt;
            }
        }
        if (!readSipSection(root["sip"], settings, error))
            return std::nullopt;
        return EngineKind::Sip;
    } catch (const YAML::Exception& e) {
        *error = e.what();
        return std::nullopt;
    }
}

SipEngineLoader::SipEngineLoader(Engine& engine, SipSettings settings)
    : _engine(engine), _settings(std::move(settings)) {
    if (_settings.homePath.empty()) {
        const char* home = std::getenv("HOME");
        // A std::string must not be built from the null pointer getenv returns for an unset
        // variable.
        _settings.homePath = home ? home : "";
    }
}

SipEngineLoader::~SipEngineLoader() {
    stop();
    // The stack is never unloaded: its libraries keep threads and atexit handlers.
}

// Nothing returned means the stack has to answer. The home path comes from the settings even once
// the stack is open; the answers further down hold just while there is no backend, which includes
// the time after a failed start or stop().
std::optional<nlohmann::json> SipEngineLoader::answerWithoutStack(const std::string& operation) const {
    if (operation == "ConfigurationController.getHomePath")
        return nlohmann::json(_settings.homePath);
    if (_backend)
        return std::nullopt;
    // The application asks for the cameras at its start, signed out: no reason to open the stack.
    if (operation == "VideoController.getDeviceList")
        return nlohmann::json(camerasWithoutStack(_settings));
    if (operation == "VideoController.getDefaultDevice") {
        auto cameras = camerasWithoutStack(_settings);
        return nlohmann::json(cameras.empty() ? std::string() : cameras.front());
    }
    // Before the first account operation there is nothing the stack would add.
    if (operation == "ConfigurationController.getAccountList" || operation == "Client.renderers" ||
        operation == "CallController.getCallList" || operation == "CallController.getConferenceList")
        return nlohmann::json::array();
    if (operation == "ConfigurationController.applicationProxy")
        return nlohmann::json(_settings.applicationProxy);
    return std::nullopt;
}

// Expects _mutex to be held. A failure is remembered in _failed, so later calls get null at once
// and do not try to load the library again.
SipBackend* SipEngineLoader::backend() {
    if (_backend || _failed || _stopped)
        return _backend.get();
    std::string file = ownFolder() + "/libparlo_sip.so";
    // RTLD_NOW makes an unresolved symbol fail here, where dlerror can report it, and not in the
    // middle of a call; RTLD_LOCAL keeps the stack's symbols from resolving those of other
    // libraries.
    _library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!_library) {
        _failed = true;
        std::fprintf(stderr, "parlo: the SIP engine cannot be loaded: %s\n", dlerror());
        return nullptr;
    }
    auto create = reinterpret_cast<parlo_sip_create_fn>(dlsym(_library, "parlo_sip_create"));
    // The library receives bare pointers to this object and its settings, so both must outlive the
    // backend.
    _backend.reset(create ? create(this, &_settings) : nullptr);
    if (!_backend) {
        _failed = true;
        std::fprintf(stderr, "parlo: the SIP engine does not start\n");
    }
    return _backend.get();
}

// The lock is held until the backend answers, so operations from several threads run one after
// another.
nlohmann::json SipEngineLoader::call(const std::string& operation, const nlohmann::json& args) {
    std::lock_guard lock(_mutex);
    if (auto answer = answerWithoutStack(operation))
        return *answer;
    if (!_backend && !_failed && !_stopped)
        std::fprintf(stderr, "parlo: the SIP stack opens for %s\n", operation.c_str());
    SipBackend* b = backend();
    return b ? b->call(operation, args) : nlohmann::json();
}

// Takes the backend out under the lock but ends it outside, so call and loaded need not wait for
// the stack's thread to finish. A second run, as from the destructor, finds nothing to end.
void SipEngineLoader::stop() {
    std::unique_ptr<SipBackend> backend;
    {
        std::lock_guard lock(_mutex);
        _stopped = true;
        backend.swap(_backend);
    }
    if (backend)
        backend->stop();
}

// Stays true after stop() and also when the library opened but gave no backend.
bool SipEngineLoader::loaded() const {
    std::lock_guard lock(_mutex);
    return _library != nullptr;
}

// Listener, slot and arguments are resolved in turn; if one fails, the event is dropped with a
// message. The engine's lock is taken just for the queueing.
void SipEngineLoader::emit(const char* listener, const char* slot, const nlohmann::json& args) {
    auto kind = SlotTable::listenerByName(listener);
    auto index = kind ? SlotTable::slotIndex(*kind, slot) : std::nullopt;
    std::string error;
    auto values = index ? SlotTable::argsFromJson(*kind, *index, args, &error) : std::nullopt;
    if (!values) {
        std::fprintf(stderr, "parlo: internal: event %s.%s not queued %s\n", listener, slot, error.c_str());
        return;
    }
    _engine.locked([&] { _engine.emitSlot(*kind, *index, std::move(*values)); });
}

// The shared pointer keeps the sink alive while a frame is delivered, even if the renderer's sink
// is replaced meanwhile.
std::shared_ptr<FrameSink> SipEngineLoader::frameSink(const std::string& rendererId) {
    return _engine.locked([&] { return _engine.video().sink(rendererId); });
}

namespace {
// Guards function and context as a pair, so a line never reaches a new sink with the old context.
std::mutex sinkMutex;
parlo_log_sink_fn sink = nullptr;
void* sinkContext = nullptr;

const char* levelName(SipLogLevel level) {
    switch (level) {
    case SipLogLevel::debug:
        return "debug";
    case SipLogLevel::info:
        return "info";
    case SipLogLevel::warning:
        return "warning";
    case SipLogLevel::error:
        break;
    }
    return "error";
}
} // namespace

// The sink runs under sinkMutex: once parlo_set_log_sink returns, the former sink is no longer
// called. A sink must therefore neither log through here nor set a sink itself, and has to copy
// the text if it keeps it.
void SipEngineLoader::log(const std::string& line, SipLogLevel level) {
    std::fprintf(stderr, "parlo-sip: [%s] %s\n", levelName(level), line.c_str());
    std::lock_guard lock(sinkMutex);
    if (sink)
        sink(sinkContext, static_cast<int32_t>(level), line.c_str());
}

} // namespace platform::parlo

// A null sink turns forwarding off; lines still go to stderr. The parameter hides the variable of
// the same name, hence the qualified names.
PARLO_EXPORT void parlo_set_log_sink(parlo_log_sink_fn sink, void* context) {
    std::lock_guard lock(platform::parlo::sinkMutex);
    platform::parlo::sink = sink;
    platform::parlo::sinkContext = context;
}
