/*
 * A logger for tests that stores messages with their levels in call order, so a test can assert on
 * exact texts or on silence.
 */
#pragma once

#include "platform/log/logger.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace asynctest {

// Keeps every line, to check what was logged.
class RecordingLogger final : public platform::Logger {
public:
    using Logger::log;
    void log(platform::LogLevel level, const QString& message) override {
        lines.emplace_back(level, message);
    }

    // Returns a fresh list of error texts in log order; other levels show only in lines.
    QStringList errors() const {
        QStringList out;
        for (const auto& [level, text] : lines) {
            if (level == platform::LogLevel::error) {
                out << text;
            }
        }
        return out;
    }

    std::vector<std::pair<platform::LogLevel, QString>> lines;
};

} // namespace asynctest
