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
        void keyPressEvent(QKeyEvent* event) override;
    };

    void SetUp() override;

    void TearDown() override;

    talvano::HomePaneSlots paneSlots();

    // Signed in as `user` of demo.example, engine started, the home screen shown.
    void showHome(bool isOperator = false, const QString& lang = QStringLiteral("en"),
                  std::vector<platform::Override> extra = {});

    // Queued view updates run.
    static void settle();

    void setPresence(const QString& text);
    QString shownPresence();

    // A pointer movement over a widget, delivered the way the window system's are.
    static void moveOver(QWidget* widget);

    static talvano::NeutralPane* neutral(QWidget* widget);

    // The domain settings or the token fetched again with the given outcome.
    void fetchSettings(std::optional<pbxrest::DomainSettings> value, std::exception_ptr failure = nullptr);
    void fetchToken(std::optional<pbxrest::SuccessfulAuthResponse> value,
                    std::exception_ptr failure = nullptr);

    // Title and text of each open alert ("title|text"); closes them.
    QStringList takeAlerts();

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
