#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace platform {

// Levels in rising order of severity.
enum class LogLevel { verbose, debug, info, warning, error, wtf };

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

    // Maps and lists are written as compact JSON on one line; anything else by its text.
    void log(LogLevel level, const nlohmann::ordered_json& message) { log(level, jsonText(message)); }
    void debug(const nlohmann::ordered_json& message) { log(LogLevel::debug, message); }
    void info(const nlohmann::ordered_json& message) { log(LogLevel::info, message); }
    void error(const nlohmann::ordered_json& message) { log(LogLevel::error, message); }

    static QString jsonText(const nlohmann::ordered_json& message) {
        if (message.is_string()) {
            return QString::fromStdString(message.get<std::string>());
        }
        return QString::fromStdString(
            message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
};

// Drops everything; for code paths that have no instance log yet.
class NullLogger final : public Logger {
public:
    using Logger::log;
    void log(LogLevel, const QString&) override {}
};

} // namespace platform
