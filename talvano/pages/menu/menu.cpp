/*
 * Lays out a row of buttons with an operator queue count at its start and a missed-call badge
 * floating over the history icon. A click on the keypad or pane button writes to a provider, and
 * the watches set up in the constructor bring the new value back to glyphs and tooltips. The two
 * counts arrive through the home pane slots, and the refresh button calls a step from those same
 * slots.
 */
#include "talvano/pages/menu/menu.h"

#include "talvano/components/notification_badge.h"
#include "talvano/main_window/main_window_hooks.h"
#include "talvano/main_window/window_state_provider.h"
#include "talvano/pages/app_bar/glyph_button.h"
#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/pages/menu/menu_icon.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/user_provider.h"
#include "talvano/styles/palette.h"

#include <QEvent>
#include <QHBoxLayout>

namespace talvano {

namespace {

const IconStorage& iconsOf(platform::ProviderContainer& container) {
    return *installedIcons(container);
}

} // namespace

// Colours are worked out once from the design read here, and the watches capture them by value.
// The widgets are created before the watches, because the callbacks use them.
Menu::Menu(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container), _texts(container.read(localizationsProvider)),
      _design(homeDesign(container)), _watch(this, container) {
    setFixedHeight(rowHeight);
    // Without this the widget would not paint the white set as its window colour below.
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);

    const auto& icons = iconsOf(container);
    const QColor grey = palette::grey.colorFor(_design);
    const QColor primary = palette::primary.colorFor(_design);

    auto* queueLayout = new QHBoxLayout(&_queue);
    queueLayout->setContentsMargins(0, 0, 0, 0);
    queueLayout->setSpacing(0);
    _queueLabel.setTextFormat(Qt::PlainText);
    _queueValue.setTextFormat(Qt::PlainText);
    QFont queueFont = font();
    queueFont.setPixelSize(20);
    queueFont.setWeight(QFont::Black);
    _queueValue.setFont(queueFont);
    queueLayout->addWidget(&_queueLabel);
    queueLayout->addWidget(&_queueValue);

    _contacts = new MenuIcon(container, icons.x16().mainMenuAddressBook(), MenuKey::contacts,
                             palette::selection.colorFor(_design), this);
    _history = new MenuIcon(container, icons.x16().mainMenuCallHistory(), MenuKey::history,
                            palette::selection.colorFor(_design), this);
    _refresh = new QToolButton(this);
    _refresh->setAutoRaise(true);
    _refresh->setCursor(Qt::PointingHandCursor);
    _refresh->setIcon(icons.x16().reload().icon(std::nullopt, QSize(18, 18)));
    _refresh->setIconSize(QSize(18, 18));
    _refresh->setFixedSize(32, 32);
    _keypad = new GlyphButton(Glyph::keyboardHide, grey, 32, this);
    _pane = new GlyphButton(Glyph::arrowRight, grey, 32, this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(&_queue);
    // This stretch and the one after each of the four buttons share the spare width equally, so
    // the buttons spread out between the queue and the pane button.
    layout->addStretch(1);
    for (QWidget* item : std::initializer_list<QWidget*>{_contacts, _history, _refresh, _keypad}) {
        layout->addWidget(item);
        layout->addStretch(1);
    }
    layout->addWidget(_pane);

    // The badge is in no layout: it lies over the row as a direct child, and placeBadge() sets its
    // position by hand.
    _badge.setParent(this);
    _badge.setTextFormat(Qt::PlainText);
    _badge.setAlignment(Qt::AlignCenter);
    QFont badgeFont = font();
    badgeFont.setPixelSize(10);
    badgeFont.setBold(true);
    _badge.setFont(badgeFont);
    _badge.setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 0 4px;")
                             .arg(palette::alert.colorFor(_design).name()));
    _badge.hide();

    connect(_refresh, &QToolButton::clicked, this, [this] { refresh(); });
    // Only the provider is changed here; the watch on it swaps the glyph and tooltip, so they also
    // follow a change made elsewhere.
    connect(_keypad, &QAbstractButton::clicked, this, [this] {
        auto& shown = _container.notifier(dialpadVisibilityProvider);
        shown.setState(!shown.state());
    });
    connect(_pane, &QAbstractButton::clicked, this, [this] { togglePane(); });

    _watch.watch(
        userProvider, [](const AppUser& user) { return user.isOperator; },
        [this](bool isOperator) { _queue.setVisible(isOperator); });
    _watch.watch(dialpadVisibilityProvider, [this, grey](bool shown) {
        _keypadShown = shown;
        _keypad->setGlyph(shown ? Glyph::keyboardHide : Glyph::keyboard, grey);
        retranslate();
    });
    _watch.watch(isDetailsPanelHidden, [this, grey, primary](bool hidden) {
        _paneHidden = hidden;
        _pane->setGlyph(hidden ? Glyph::arrowRight : Glyph::arrowLeft, hidden ? grey : primary);
        retranslate();
    });
    // Tested once, at construction: with no window controller there is no fullscreen state to
    // follow, and the pane button stays in the row.
    if (container.read(mainWindowControllerProvider)) {
        _watch.watch(
            windowStateProvider, [](const WindowState& s) { return s.isFullscreen; },
            [this](bool fullscreen) { _pane->setVisible(!fullscreen); });
    }
    const HomePaneSlots paneSlots = container.read(homePaneSlotsProvider);
    _missedCalls =
        watchHomeCount(container, paneSlots.missedCalls, [this](int count) { showMissedCalls(count); });
    _operatorQueue =
        watchHomeCount(container, paneSlots.operatorQueue, [this](int count) { showQueue(count); });
    retranslate();
}

// Refreshes the list the menu key stands on: history for that key, contacts for every other. An
// unset step makes the click do nothing.
void Menu::refresh() {
    const HomePaneSlots paneSlots = _container.read(homePaneSlotsProvider);
    const auto& step = _container.read(menuKeyProvider) == MenuKey::history ? paneSlots.refreshHistory
                                                                            : paneSlots.refreshContacts;
    if (step) {
        step(_container);
    }
}

// `hidden` is the state to reach, not the present one: with the panel open the provider gives
// false, so `hidden` is true and the window goes to its home width. The window is changed before
// the provider, so watchers of the panel state run after the resize was requested.
void Menu::togglePane() {
    const bool hidden = !_container.read(isDetailsPanelHidden);
    if (_container.read(mainWindowControllerProvider)) {
        auto& window = _container.notifier(windowStateProvider);
        if (hidden) {
            _container.read(mainWindowControllerProvider)->unmaximize();
            window.changeWindowSize(WindowStateNotifier::homeWidth);
        } else if (const double width = _container.read(detailsWidthProvider); width != 0) {
            window.changeWindowSize(static_cast<int>(width));
        }
    }
    _container.notifier(isDetailsPanelHidden).setState(hidden);
}

void Menu::showMissedCalls(int count) {
    // Must be read before setVisible() changes it. The badge slides in when the count goes from 0
    // to 2, but from 2 to 3 only its text changes. isHidden() reflects the badge's own flag, so a
    // hidden window does not make it count as newly shown.
    const bool appears = count != 0 && _badge.isHidden();
    _badge.setText(QString::number(count));
    _badge.setVisible(count != 0);
    placeBadge();
    // The slide is given the badge's position, so placeBadge() has to come first.
    if (appears) {
        slideBadgeIn(&_badge, _badge.pos());
    }
}

void Menu::showQueue(int count) {
    _queueValue.setText(QString::number(count));
    // An empty queue gets the positive colour; from 1 waiting on it is the alert colour.
    const QColor colour = count < 1 ? palette::positive.colorFor(_design) : palette::alert.colorFor(_design);
    _queueValue.setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

void Menu::placeBadge() {
    _badge.adjustSize();
    // At least as wide as high: a text width of 11 gives 16 by 16, while 23 stays 23 by 16.
    _badge.resize(std::max(_badge.width(), 16), 16);
    // At the icon's top end, 5 up and 10 outwards.
    const QRect icon = _history->geometry();
    // The icon's geometry is in this widget's coordinates, as is the badge's position, so no
    // mapping is needed. The picture is taken as centred in the icon widget.
    const int pictureTop = icon.center().y() - MenuIcon::iconHeight / 2;
    // The clamp keeps the badge from being cut off at the row's top edge: with the picture's top
    // at 10, 10 - 5 - 8 = -3 becomes 0.
    _badge.move(icon.center().x() + MenuIcon::iconHeight / 2 + 10 - _badge.width() / 2,
                std::max(0, pictureTop - 5 - _badge.height() / 2));
    _badge.raise();
}

void Menu::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The stretches move the history icon as the width changes, and the badge has to follow it.
    placeBadge();
}

void Menu::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

// Also run by the keypad and pane watches, since those two tooltips name the action the next click
// will take.
void Menu::retranslate() {
    _queueLabel.setText(_texts->operatorQueue());
    _contacts->setToolTip(_texts->menuAddressBook());
    _history->setToolTip(_texts->menuHistory());
    _refresh->setToolTip(_texts->menuRefresh());
    _keypad->setToolTip(_keypadShown ? _texts->hideKeyboard() : _texts->showKeyboard());
    _pane->setToolTip(_paneHidden ? _texts->menuOpenRightPanel() : _texts->menuCloseRightPanel());
}

} // namespace talvano
