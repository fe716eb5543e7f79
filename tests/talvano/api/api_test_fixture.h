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

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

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
    void log(platform::LogLevel level, const QString& message) override {
        lines.append(message);
        levels.push_back(level);
    }
    QString all() const { return lines.join(QLatin1Char('\n')); }
    void clear() {
        lines.clear();
        levels.clear();
    }
    bool contains(const QString& text) const { return all().contains(text); }
    // The index of the first line that starts with `start`, -1 when none does.
    qsizetype lineStartingWith(const QString& start) const {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(start)) {
                return i;
            }
        }
        return -1;
    }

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

inline bool waitForOutcome(const Outcome& outcome, int ms = 10000) {
    return QTest::qWaitFor([&] { return outcome->has_value(); }, ms);
}

// A fake PBX, and a provider container of a main window whose Api trusts the fake's
// authority, with timers in virtual time. On tear-down, the log of the test must hold
// none of the secrets that went over the wire.
class ApiFixture : public ::testing::Test {
protected:
    explicit ApiFixture(std::vector<platform::Override> extra = {}) : _extra(std::move(extra)) {}

    void SetUp() override { makeContainer(); }

    void makeContainer(std::vector<platform::Override> more = {}) {
        container.reset();
        std::vector<platform::Override> overrides{apiTrustedCaOverride()};
        for (auto& o : _extra) {
            overrides.push_back(o);
        }
        for (auto& o : more) {
            overrides.push_back(std::move(o));
        }
        container = std::make_unique<platform::ProviderContainer>(log, timers, overrides);
        container->notifier(talvano::endpointProvider).setState(qs(server.endpoint()));
    }

    platform::Override apiTrustedCaOverride() {
        return talvano::apiTrustedCaProvider.overrideWithValue(
            std::optional<QSslCertificate>(server.caCertificate()));
    }

    void TearDown() override {
        if (container) {
            const auto held = container->read(talvano::tokenProvider);
            for (const auto& t : {held.vatsApiToken, held.vatsApiRefreshToken, held.zendraToken}) {
                if (t) {
                    heldTokens.push_back(t->toStdString());
                }
            }
        }
        const QString text = log.all();
        for (const auto& secret : secretsSeen()) {
            const auto at = text.indexOf(qs(secret));
            EXPECT_EQ(at, -1) << "a secret reached the log: " << text.mid(at - 60, 60).toStdString();
        }
    }

    // Every secret that went over the wire in this test: passwords, tokens, captcha
    // answers, cookies; and every token the server minted in its answers.
    std::set<std::string> secretsSeen() const {
        std::set<std::string> out{server.password()};
        for (const auto& r : server.requests()) {
            if (const auto a = r.header("Authorization"); a && a->size() > 7) {
                out.insert(a->substr(7));
            }
            if (const auto c = r.header("Cookie")) {
                for (const auto& part : QString::fromStdString(*c).split(QStringLiteral("; "))) {
                    out.insert(part.section(QLatin1Char('='), 1).toStdString());
                }
            }
            for (const char* key : {"password", "refresh_token", "captcha"}) {
                if (const auto v = r.formValue(key); v && v->size() > 2) {
                    out.insert(*v);
                }
            }
        }
        for (const auto& t : minted) {
            out.insert(t);
        }
        for (const auto& t : heldTokens) {
            out.insert(t);
        }
        out.erase(std::string());
        return out;
    }

    talvano::Api& api() { return *container->read(talvano::apiProvider); }
    talvano::TokenControl tokens() { return container->read(talvano::tokenProvider); }
    std::shared_ptr<talvano::AuthorizationData> session() {
        return container->read(talvano::authorizationDataProvider);
    }

    // Signs in through the API and sets the session the way the sign-in page does.
    pbxrest::AuthData signIn(const std::string& login = "demo") {
        auto answer = run(api().auth(qs(server.data().domainName), qs(login), qs(server.password()),
                                     QString(), std::nullopt, true));
        minted.push_back(answer.token.toStdString());
        minted.push_back(answer.refreshToken.toStdString());
        container->notifier(talvano::authorizationDataProvider)
            .setState(std::make_shared<talvano::AuthorizationData>(talvano::AuthorizationData::fromSignIn(
                answer.token, answer.refreshToken, qs(server.password()))));
        return answer;
    }

    void signOut() {
        run(api().logout());
        container->notifier(talvano::authorizationDataProvider).setState(nullptr);
    }

    // Waits (bounded) until the server has seen `count` requests for method and path.
    bool waitForRequests(const std::string& method, const std::string& path, std::size_t count = 1) {
        return QTest::qWaitFor([&] { return server.requests(method, path).size() >= count; }, 10000);
    }

    // Lets queued work and network answers that are already due run for a moment.
    static void settle(int ms = 100) { QTest::qWait(ms); }

    static fakepbx::FakePbxOptions serverOptions() {
        fakepbx::FakePbxOptions options;
        options.password = "Pa55-w0rd+Ёж";
        return options;
    }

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
