#pragma once

#include <QString>

namespace platform {

// Levels in rising order of severity.
enum class LogLevel { verbose, debug, info, warning, error, wtf };

// A JSON value, recognised without including the JSON library.
template <typename J>
concept JsonLike = requires(const J& json) {
    json.is_object();
    json.dump();
};

// What every layer writes its events to. The application's per-window log
// implements it; libraries below the application only see this interface.
class Logger {
public:
    virtual ~Logger() = default;

    virtual void log(LogLevel level, const QString& message) = 0;

    void verbose(const QString& message) { log(LogLevel::verbose, message); }
    void debug(const QString& message) { log(LogLevel::debug, message); }
    void info(const QString& message) { log(LogLevel::info, message); }
    void warning(const QString& message) { log(LogLevel::warning, message); }
    void error(const QString& message) { log(LogLevel::error, message); }

    // JSON values go through logJson (platform/log/json_log.h): here one would
    // silently convert to text, and throw for maps and lists.
    void log(LogLevel, const JsonLike auto&) = delete;
    void debug(const JsonLike auto&) = delete;
    void info(const JsonLike auto&) = delete;
    void error(const JsonLike auto&) = delete;
};

// Drops everything; for code paths that have no instance log yet.
class NullLogger final : public Logger {
public:
    using Logger::log;
    void log(LogLevel, const QString&) override {}
};

} // namespace platform
