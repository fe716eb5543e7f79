// The engine's own log lines reach the application's log through the bindings, at their levels.
#include "binding_fixture.h"

#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/engine_log.h"
#include "platform/parlo/parlosim.h"

#include <QCoreApplication>
#include <QFile>

#include <mutex>
#include <utility>
#include <vector>

namespace parlotest {

namespace {

class LinesLog final : public platform::Logger {
public:
    using platform::Logger::log;
    void log(platform::LogLevel level, const QString& message) override { lines.emplace_back(level, message); }
    bool has(platform::LogLevel level, const QString& start) const {
        for (const auto& [l, text] : lines) {
            if (l == level && text.startsWith(start))
                return true;
        }
        return false;
    }
    std::vector<std::pair<platform::LogLevel, QString>> lines;
};

class EngineLogTest : public BindingTest {};

TEST_F(EngineLogTest, TheSipStacksLinesReachTheInstalledLogAtTheirLevels) {
    QFile file(folder + QStringLiteral("/sip.yaml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("sip:\n  port: 0\n  audioFiles: true\n");
    file.close();
    startEngine();
    LinesLog log;
    parlokit::EngineLog::install(log);
    // the first account operation opens the stack, whose start warns about the missing sound card
    EXPECT_EQ(parlokit::ConfigurationController::getAccountTemplate(QStringLiteral("SIP"))
                  .at(QStringLiteral("Account.type")),
              QStringLiteral("SIP"));
    EXPECT_TRUE(pumpUntil([&] { return log.has(platform::LogLevel::warning, QStringLiteral("engine: liblinphone: ")); }));
    parlokit::EngineLog::remove(log);
    const auto seen = log.lines.size();
    // the stack's lines as it shuts down go to standard error only
    parlosim_reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.lines.size(), seen);
}

} // namespace

} // namespace parlotest
