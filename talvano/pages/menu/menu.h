#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/styles/design.h"

#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include <memory>

namespace talvano {

class GlyphButton;
class MenuIcon;

// The row under the app bar: the operator's queue, the contacts and history icons, refresh,
// the keypad toggle and the details-pane toggle.
class Menu : public QWidget {
public:
    static constexpr int rowHeight = 40;

    explicit Menu(platform::ProviderContainer& container, QWidget* parent = nullptr);

    MenuIcon& contactsIcon() { return *_contacts; }
    MenuIcon& historyIcon() { return *_history; }
    QToolButton& refreshButton() { return *_refresh; }
    GlyphButton& keypadButton() { return *_keypad; }
    GlyphButton& paneToggle() { return *_pane; }
    // Shown only while there are missed calls.
    QLabel& missedCallsBadge() { return _badge; }
    // Shown only for operators.
    QWidget& queueBlock() { return _queue; }
    QLabel& queueValue() { return _queueValue; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void refresh();
    void togglePane();
    void showMissedCalls(int count);
    void showQueue(int count);
    void placeBadge();

    platform::ProviderContainer& _container;
    std::shared_ptr<const TalvanoLocalizations> _texts;
    Design _design;
    QWidget _queue;
    QLabel _queueLabel;
    QLabel _queueValue;
    MenuIcon* _contacts = nullptr;
    MenuIcon* _history = nullptr;
    QToolButton* _refresh = nullptr;
    GlyphButton* _keypad = nullptr;
    GlyphButton* _pane = nullptr;
    QLabel _badge;
    bool _keypadShown = true;
    bool _paneHidden = true;
    platform::Subscription _missedCalls;
    platform::Subscription _operatorQueue;
    platform::ViewWatch _watch;
};

} // namespace talvano
