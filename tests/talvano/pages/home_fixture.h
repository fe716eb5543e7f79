#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "talvano/state/app_state_fixture.h"

#include "parlokit/providers/video_providers.h"
#include "platform/channels/plugin_registrar.h"
#include "talvano/components/alert_dialog.h"
#include "talvano/components/animations.h"
#include "talvano/pages/app_bar/talvano_app_bar.h"
#include "talvano/pages/home/home.h"
#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/pages/home_slots/neutral_pane.h"
#include "talvano/pages/menu/menu.h"
#include "talvano/pages/menu/menu_icon.h"
#include "talvano/state/domain_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/queued_hop.h"
#include "talvano/state/zendra_auth_provider.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace hometest {

inline talvano::AppPresence presence(const QString& text) {
    return talvano::AppPresence{text, nullptr};
}

// Counts the tests drive, as a later layer's providers would give them.
inline const platform::StateProvider<int> missedCallsCount{"missedCallsCount",
                                                           [](platform::Ref&) { return 0; }};
inline const platform::StateProvider<int> operatorQueueCount{"operatorQueueCount",
                                                             [](platform::Ref&) { return 0; }};
inline const platform::StateProvider<int> unreadChatsCount{"unreadChatsCount",
                                                           [](platform::Ref&) { return 0; }};

// What the next fetch gives: the value, or the failure when one is set. It arrives a turn
// of the event loop later, as a real fetch's does.
template <class T> struct Fetch {
    T value{};
    std::exception_ptr failure;

    static QCoro::Task<T> run(Fetch fetch) {
        co_await talvano::QueuedHop{};
        if (fetch.failure) {
            std::rethrow_exception(fetch.failure);
        }
        co_return fetch.value;
    }
};

inline talvano::HomeCountWatch countOf(const platform::StateProvider<int>& provider) {
    return [&provider](platform::ProviderContainer& container, std::function<void(int)> changed) {
        changed(container.read(provider));
        return container.listen(provider, [changed](int, int now) { changed(now); });
    };
}

// A signed-in main window's state over the engine stand-in, with the home screen in a
// 425-wide window that records the keys the page lets through.
class HomeTest : public apptest::AppStateTest {
protected:
    class KeyRecorder : public QWidget {
    public:
        QList<int> keys;

    protected:
        void keyPressEvent(QKeyEvent* event) override {
            keys << event->key();
            event->accept();
        }
    };

    void SetUp() override {
        AppStateTest::SetUp();
        talvano::setInstantAnimations(true);
        pbxrest::User user;
        user.pin = QStringLiteral("4711");
        userSettings = user;
    }

    void TearDown() override {
        delete window;
        AppStateTest::TearDown();
    }

    talvano::HomePaneSlots paneSlots() {
        talvano::HomePaneSlots s;
        s.missedCalls = countOf(missedCallsCount);
        s.operatorQueue = countOf(operatorQueueCount);
        s.unreadChats = countOf(unreadChatsCount);
        s.refreshHistory = [this](platform::ProviderContainer&) { refreshed << QStringLiteral("history"); };
        s.refreshContacts = [this](platform::ProviderContainer&) { refreshed << QStringLiteral("contacts"); };
        s.rebuildOperatorBroker = [this](platform::ProviderContainer&) { ++brokerRebuilds; };
        return s;
    }

    // Signed in as `user` of demo.example, engine started, the home screen shown.
    void showHome(bool isOperator = false, const QString& lang = QStringLiteral("en"),
                  std::vector<platform::Override> extra = {}) {
        extra.push_back(talvano::domainSettingsProvider.overrideWith(
            [this](platform::Ref&) { return decltype(settingsFetch)::run(settingsFetch); }));
        extra.push_back(talvano::zendraAuthProvider.overrideWith(
            [this](platform::Ref&) { return decltype(tokenFetch)::run(tokenFetch); }));
        extra.push_back(
            talvano::homePaneSlotsProvider.overrideWithValue(filledSlots ? *filledSlots : paneSlots()));
        // The main window's channels: the operator panel's pages make their controllers on them.
        extra.push_back(parlokit::pluginRegistrarProvider.overrideWithValue(
            static_cast<const platform::PluginRegistrar*>(&registrar)));
        makeContainer(std::move(extra));
        container->read(talvano::localizationsProvider)
            ->forWindow(talvano::TalvanoLocalizations::Window::main, lang);
        auto s = apptest::session(QStringLiteral("100"));
        s->isOperator = isOperator;
        s->userDisplayName = QStringLiteral("Анна Smith");
        signIn(s);
        ASSERT_EQ(app().initParlo(), talvano::ParloLoadStatus::active);
        window = new KeyRecorder;
        window->resize(425, 900);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        home = new talvano::Home(
            *container, [this](const QString& path) { navigations << path; }, window);
        layout->addWidget(home);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        settle();
    }

    // Queued view updates run.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    void setPresence(const QString& text) {
        app().updatePresence(presence(text));
        settle();
    }
    QString shownPresence() {
        const auto p = appState().appPresence;
        return p ? p->statusText : QStringLiteral("null");
    }

    // A pointer movement over a widget, delivered the way the window system's are.
    static void moveOver(QWidget* widget) {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }

    static talvano::NeutralPane* neutral(QWidget* widget) {
        return dynamic_cast<talvano::NeutralPane*>(widget);
    }

    // The domain settings or the token fetched again with the given outcome.
    void fetchSettings(std::optional<pbxrest::DomainSettings> value, std::exception_ptr failure = nullptr) {
        settingsFetch = {std::move(value), std::move(failure)};
        container->invalidate(talvano::domainSettingsProvider);
        settle();
    }
    void fetchToken(std::optional<pbxrest::SuccessfulAuthResponse> value,
                    std::exception_ptr failure = nullptr) {
        tokenFetch = {std::move(value), std::move(failure)};
        container->invalidate(talvano::zendraAuthProvider);
        settle();
    }

    // Title and text of each open alert ("title|text"); closes them.
    QStringList takeAlerts() {
        QStringList out;
        for (auto* alert : window->findChildren<talvano::AlertDialog*>()) {
            if (!alert->isVisible())
                continue;
            const auto* title = alert->findChild<QLabel*>(QStringLiteral("alertTitle"));
            const auto* text = alert->findChild<QLabel*>(QStringLiteral("alertText"));
            out << (title ? title->text() : QString()) + QLatin1Char('|') + (text ? text->text() : QString());
            alert->close();
        }
        settle();
        return out;
    }

    platform::VirtualTimerFactory& clock() { return fixture.timers; }

    platform::PluginRegistrar registrar;
    std::optional<talvano::HomePaneSlots> filledSlots;
    KeyRecorder* window = nullptr;
    talvano::Home* home = nullptr;
    QStringList navigations;
    QStringList refreshed;
    int brokerRebuilds = 0;
    Fetch<std::optional<pbxrest::DomainSettings>> settingsFetch;
    Fetch<std::optional<pbxrest::SuccessfulAuthResponse>> tokenFetch;
};

} // namespace hometest
