#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/components/looping_fade.h"
#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/state/domain_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/zendra_auth_provider.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace talvano {

class Menu;
class TalvanoAppBar;

// The page of "/" after sign-in, in the left pane: app bar, operator area, menu, number
// search, the contacts or history list, the active calls and the dial area. Pointer
// movement below the app bar is presence activity; Enter and Escape act in the dial area.
// For operators it checks the domain settings and the authentication-service token that
// the operator card and the message broker need.
class Home : public QWidget {
public:
    static constexpr int dialerHeight = 275;
    static constexpr int dialerHeightSmall = 120;
    static constexpr int ruleHeight = 4;
    static constexpr std::chrono::milliseconds unreadBlink{750};

    using Navigate = std::function<void(const QString& path)>;

    Home(platform::ProviderContainer& container, Navigate navigate, QWidget* parent = nullptr);
    ~Home() override;

    TalvanoAppBar& appBar() { return *_appBar; }
    Menu& menu() { return *_menu; }
    // Everything below the app bar: where pointer movement counts as activity.
    QWidget& body() { return _body; }
    // The operator's panel, or null for other users.
    QWidget* operatorPane() const { return _operatorPane.data(); }
    QWidget* searchPane() const { return _searchPane.data(); }
    QWidget* listPane() const { return _listPane.data(); }
    QWidget* activeCallsPane() const { return _activeCallsPane.data(); }
    QWidget* dialerPane() const { return _dialerPane.data(); }
    QWidget& dialArea() { return _dialArea; }
    QWidget& rule() { return _rule; }

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return _isAnimating; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showOperatorArea(bool isOperator, bool campaign);
    void showList(MenuKey key);
    void onActivity();
    bool onDialKey(QKeyEvent* event);
    void unreadChanged(int count);
    void zendraTokenChanged(const ZendraAuthValue& token);
    void domainSettingsChanged(const DomainSettingsValue& value);
    // After the current event: ready for calls, then the error alert.
    void errorAlertLater(const QString& title, const QString& text);

    platform::ProviderContainer& _container;
    Navigate _navigate;
    TalvanoAppBar* _appBar = nullptr;
    QWidget _body;
    QWidget _operatorArea;
    Menu* _menu = nullptr;
    QWidget _searchArea;
    QWidget _listArea;
    QWidget _dialArea;
    QWidget _rule;
    QWidget _dialerArea;
    QPointer<QWidget> _operatorPane;
    QPointer<QWidget> _searchPane;
    QPointer<QWidget> _listPane;
    QPointer<QWidget> _activeCallsPane;
    QPointer<QWidget> _dialerPane;
    LoopingFade unreadMessageAnimation;
    bool _isAnimating = false;
    bool _entered = false;
    platform::Subscription _session;
    platform::Subscription _unread;
    platform::Subscription _domainSettings;
    platform::Subscription _zendraToken;
    platform::Subscription _broker;
    platform::ViewWatch _watch;
};

} // namespace talvano
