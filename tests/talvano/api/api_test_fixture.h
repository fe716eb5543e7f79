#pragma once

// First: the QString conversion of JSON must be seen before anything uses it.
#include "platform/json/ordered_json.h"

#include "fixtures/fake_pbx/fake_pbx_server.h"
#include "pbxrest/vats_api/models.h"
#include "pbxrest/zendra_api/zendra_models.h"
#include "platform/async/virtual_timer_factory.h"
#include "platform/state/state.h"
#include "support/run_task.h"
#include "talvano/exceptions/api_exceptions.h"
#include "talvano/state/api.h"
#include "talvano/state/api_providers.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/domain_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/token_notifier.h"
#include "talvano/state/zendra_auth_provider.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace apitest {

using namespace std::chrono_literals;

QString qs(const std::string& s);

template <class T> T run(QCoro::Task<T> task, std::chrono::milliseconds limit = 20s) {
    return testsupport::runTask(std::move(task), limit);
}

// The exception kind a task ends with, as its class name; "none" when it succeeds.
template <class T> std::string outcomeOf(QCoro::Task<T> task) {
    try {
        if constexpr (std::is_void_v<T>) {
            run(std::move(task));
        } else {
            (void)run(std::move(task));
        }
        return "none";
    } catch (const talvano::AppException& e) {
        return e.kindName();
    }
}

class CapturingLogger final : public platform::Logger {
public:
    using Logger::log;
    void log(platform::LogLevel level, const QString& message) override;
    QString all() const;
    void clear();
    bool contains(const QString& text) const;
    // The index of the first line that starts with `start`, -1 when none does.
    qsizetype lineStartingWith(const QString& start) const;

    QStringList lines;
    std::vector<platform::LogLevel> levels;
};

// How a task ended, once it has: "none" or its exception's kind name.
using Outcome = std::shared_ptr<std::optional<std::string>>;

template <class T> QCoro::Task<void> recordOutcome(QCoro::Task<T> task, Outcome outcome) {
    try {
        co_await std::move(task);
        *outcome = "none";
    } catch (const talvano::AppException& e) {
        *outcome = e.kindName();
    } catch (const std::exception&) {
        *outcome = "other";
    }
}

// Starts a task whose end the test looks for while the event loop runs; keep the
// returned task alive until then.
template <class T> std::pair<QCoro::Task<void>, Outcome> started(QCoro::Task<T> task) {
    auto outcome = std::make_shared<std::optional<std::string>>();
    auto running = recordOutcome(std::move(task), outcome);
    return {std::move(running), outcome};
}

bool waitForOutcome(const Outcome& outcome, int ms = 10000);

// A fake PBX, and a provider container of a main window whose Api trusts the fake's
// authority, with timers in virtual time. On tear-down, the log of the test must hold
// none of the secrets that went over the wire.
class ApiFixture : public ::testing::Test {
protected:
    explicit ApiFixture(std::vector<platform::Override> extra = {}) : _extra(std::move(extra)) {}

    void SetUp() override;

    void makeContainer(std::vector<platform::Override> more = {});

    platform::Override apiTrustedCaOverride();

    void TearDown() override;

    // Every secret that went over the wire in this test: passwords, tokens, captcha
    // answers, cookies; and every token the server minted in its answers.
    std::set<std::string> secretsSeen() const;

    talvano::Api& api();
    talvano::TokenControl tokens();
    std::shared_ptr<talvano::AuthorizationData> session();

    // Signs in through the API and sets the session the way the sign-in page does.
    pbxrest::AuthData signIn(const std::string& login = "demo");

    void signOut();

    // Waits (bounded) until the server has seen `count` requests for method and path.
    bool waitForRequests(const std::string& method, const std::string& path, std::size_t count = 1);

    // Lets queued work and network answers that are already due run for a moment.
    static void settle(int ms = 100);

    static fakepbx::FakePbxOptions serverOptions();

    fakepbx::FakePbxServer server{serverOptions()};
    CapturingLogger log;
    platform::VirtualTimerFactory timers{log};
    std::unique_ptr<platform::ProviderContainer> container;
    std::vector<std::string> minted;
    std::vector<std::string> heldTokens;

private:
    std::vector<platform::Override> _extra;
};

} // namespace apitest
