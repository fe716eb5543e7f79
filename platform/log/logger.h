#pragma once

#include <QString>

#include <memory>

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
    Logger() = default;
    // A copy is a logger of its own, with a life of its own.
    Logger(const Logger&) : Logger() {}
    Logger& operator=(const Logger&) { return *this; }
    virtual ~Logger() = default;

    // Expires when this logger is destroyed: work that may end after the log's owner (a
    // closed window's tasks) checks it before writing.
    std::weak_ptr<const void> lifetime() const { return _lifetime; }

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

private:
    std::shared_ptr<const int> _lifetime = std::make_shared<const int>(0);
};

// Drops everything; for code paths that have no instance log yet.
class NullLogger final : public Logger {
public:
    using Logger::log;
    void log(LogLevel, const QString&) override {}
};

} // namespace platform
