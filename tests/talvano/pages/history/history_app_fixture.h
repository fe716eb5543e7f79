#pragma once

// The main window's instance as the program composes it, signed in as "demo" through its
// sign-in page against the fake PBX over HTTPS on loopback, the engine stand-in through the
// real binding; the home screen then shows the history list of the menu.

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "fixtures/fake_pbx/demo_media.h"
#include "fixtures/fake_pbx/fake_pbx_server.h"
#include "parlokit/bindings/app_client_controller.h"
#include "platform/parlo/parlosim.h"
#include "platform/store/fixed_key_provider.h"
#include "platform/store/store.h"
#include "platform/windows/window_hub.h"
#include "support/app_hub.h"
#include "support/engine_stand_in.h"
#include "support/shell_sign_in.h"
#include "support/test_env.h"
#include "talvano/main/app_instance.h"
#include "talvano/main/start_environment.h"
#include "talvano/pages/history/history.h"
#include "talvano/pages/history/history_call_type.h"
#include "talvano/pages/history/history_entry.h"
#include "talvano/pages/login/login.h"
#include "talvano/pages/login/login_text_field.h"
#include "talvano/pages/root/communicator_app.h"
#include "talvano/state/contact_search.h"
#include "talvano/state/history_controller.h"
#include "talvano/state/interface_state_holders.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace historytest {

using json = nlohmann::ordered_json;

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

inline const char* const engineScenario = R"(
engine:
  manualClock: true
  waitTimeoutMs: 10
  answerDelayMs: 20
registration:
  delayMs: 20
farEnds:
  default: {action: answer, ringAfterMs: 10, answerAfterMs: 30}
)";

inline const std::string historyPath = "/webapi/user/57/call_history";

// A history entry of the demo user's PBX as it answers it.
struct EntrySpec {
    std::string id;
    std::string title = "Входящий";
    std::string caller = "Caller";
    std::string number = "+74950000001";
    json contactId = nullptr;
    json contactType = nullptr;
    json record = nullptr;
    std::string extraTitle; // a second direction item, when not empty
    std::string dateTime;   // now, in local time, when empty
};

inline json historyEntry(const EntrySpec& s) {
    json direction = json::array({{{"image", "x"}, {"title", s.title}}});
    if (!s.extraTitle.empty()) {
        direction.push_back({{"image", "y"}, {"title", s.extraTitle}});
    }
    const QDateTime now = QDateTime::currentDateTime();
    return json{
        {"id", s.id},
        {"direction", direction},
        {"dateTime", s.dateTime.empty()
                         ? now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString()
                         : s.dateTime},
        {"abonent",
         {{"caller", s.caller},
          {"callerNumber", s.number},
          {"callerPosition", ""},
          {"contactId", s.contactId},
          {"contactType", s.contactType},
          {"isPin", 0}}},
        {"duration", "00:01:05"},
        {"isFMC", false},
        {"isRead", 1},
        {"record", s.record}};
}

class HistoryAppTest : public ::testing::Test {
public:
    void SetUp() override { testsupport::resetEngineStandIn(); }

    void TearDown() override {
        hub.reset();
        testsupport::resetEngineStandIn();
    }

    // The user's PBX history replaced by these entries (newest first).
    void setHistory(std::vector<json> entries) {
        server.editData([&](fakepbx::FakePbxData& d) { d.callHistory[57] = std::move(entries); });
    }
    // `count` incoming calls of today named "Caller 0" ... .
    static std::vector<json> numberedEntries(int count) {
        std::vector<json> out;
        for (int i = 0; i < count; ++i) {
            EntrySpec s;
            s.id = "e" + std::to_string(i);
            s.caller = "Caller " + std::to_string(i);
            out.push_back(historyEntry(s));
        }
        return out;
    }

    // A new process on a fresh profile that names the fake PBX, signed in as "demo", the home
    // screen showing the history.
    void startSignedIn() {
        support = testsupport::freshDir(QStringLiteral("support"));
        ASSERT_TRUE(testsupport::prepareProfile(support, engineScenario, lang));
        auto hooks = testsupport::fakePbxHooks(support, server);
        hooks->exit = [](int) {};
        testsupport::startEnvironmentNaming(*hooks, qs(server.endpoint()));
        hub = testsupport::appHub(hooks, instance);
        hub->startMain({QStringLiteral("talvano")});
        ASSERT_TRUE(waitUntil([this] { return login() && login()->isVisible(); }));
        testsupport::fillSignIn(login(), QStringLiteral("demo"), qs(server.password()));
        QTest::mouseClick(login()->loginButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([this] { return route() == QStringLiteral("/"); }));
        container().notifier(talvano::menuKeyProvider).setState(talvano::MenuKey::history);
        ASSERT_TRUE(waitUntil([this] { return history() != nullptr && history()->isVisible(); }));
        // The first pages the sign-in asked for have come, so that no late one mixes with a test's.
        ASSERT_TRUE(waitUntil([this] {
            for (const auto type : talvano::allCallHistoryTypes) {
                if (container().read(talvano::historyProvider, type)->pagingController.state().loading) {
                    return false;
                }
            }
            return true;
        }));
    }

    bool waitUntil(const std::function<bool()>& done, int maxMs = 8000) {
        return testsupport::waitWithEngineClock(done, maxMs);
    }
    // Lets queued work run for a while, for checks that nothing more happens.
    void idle(int ms) {
        waitUntil([] { return false; }, ms);
    }

    QWidget* window() const { return hub->window(platform::mainWindowId); }
    talvano::Login* login() const { return window() ? window()->findChild<talvano::Login*>() : nullptr; }
    talvano::History* history() const {
        return window() ? window()->findChild<talvano::History*>() : nullptr;
    }
    talvano::HistoryTabs& tabs() const { return *history()->tabs(); }
    talvano::HistoryCallType& list(int tab = 0) const { return *tabs().list(tab); }
    platform::ProviderContainer& container() const { return *instance->container(); }
    QString route() const {
        auto* root = window() ? window()->findChild<talvano::CommunicatorApp*>() : nullptr;
        return root && root->router() ? root->router()->location() : QString();
    }

    std::vector<fakepbx::RecordedRequest> historyRequests() const {
        return server.requests("GET", historyPath);
    }
    static QStringList callers(const talvano::HistoryCallType& l) {
        QStringList out;
        for (auto* e : l.entries()) {
            out << e->entry().abonent.caller;
        }
        return out;
    }
    // Turns the mouse wheel over the list until its end shows, as a user does to see more, and
    // stops once that asks for a page: the page may come while the wheel still turns, and its
    // rows would then be scrolled past too.
    void wheelToEnd(talvano::HistoryCallType& l) {
        QWidget* viewport = l.scrollArea()->viewport();
        const QScrollBar* bar = l.scrollArea()->verticalScrollBar();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        const auto loading = [&] { return l.pagingController().state().loading; };
        for (int turn = 0; turn < 100 && (turn == 0 || (bar->value() < bar->maximum() && !loading()));
             ++turn) {
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            QCoreApplication::processEvents();
        }
    }
    // Waits until the list has settled: no page loading.
    bool settled(talvano::HistoryCallType& l) {
        return waitUntil([&] { return !l.pagingController().state().loading; });
    }

    QString lang = QStringLiteral("en");
    fakepbx::FakePbxServer server{[] {
        fakepbx::FakePbxOptions options;
        options.password = "Pw-5d1!q";
        return options;
    }()};
    QString support;
    std::unique_ptr<platform::WindowHub> hub;
    talvano::AppInstance* instance = nullptr;
};

} // namespace historytest
