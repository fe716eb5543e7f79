/*
 * Builds the settings screen: an app bar with back button, title and logo above a body chosen by
 * the section, or the side menu when there is none. The page's own navigation goes through
 * later(), which waits for the event loop, because a change of route deletes the page whose code
 * is running. Subscriptions to incoming calls and to the session also take the user away from
 * here. Title and menu texts are set again on a language change. Container and router are held by
 * reference or plain pointer and must outlive the page.
 */
#include "talvano/pages/settings/settings_page.h"

#include "talvano/l10n/talvano_localizations.h"
#include "talvano/pages/app_bar/glyph_button.h"
#include "talvano/pages/settings/about_settings.h"
#include "talvano/pages/settings/audio_settings.h"
#include "talvano/pages/settings/codecs.h"
#include "talvano/pages/settings/common_settings.h"
#include "talvano/pages/settings/notification_settings.h"
#include "talvano/pages/settings/settings_actions.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/contact_search.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/localizations_provider.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/providers/call_providers.h"
#include "platform/async/spawn.h"
#include "platform/router/router.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace talvano::settings_pages {

namespace {

// Later, not inside the tap: leaving deletes the page whose button runs now.
void later(platform::Router& router, std::function<void(platform::Router&)> go) {
    // The router, not the page, is the timer's context: the step still runs when the page is
    // already gone and is dropped when the router is.
    platform::Router* r = &router;
    QTimer::singleShot(0, r, [r, go = std::move(go)] { go(*r); });
}

} // namespace

SideMenu::SideMenu(platform::ProviderContainer& container, platform::Router& router, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settingsSideMenu"));
    const auto texts = container.read(localizationsProvider);
    const auto icons = installedIcons(container);
    const icons::x16x16& x16 = icons->x16();
    platform::ProviderContainer* c = &container;
    platform::Router* r = &router;
    // The path is copied into both lambdas, since the action runs long after this constructor and
    // the deferred step runs after the click handler has returned.
    const auto go = [r](QString path) {
        return [r, path] { later(*r, [path](platform::Router& router) { router.navigate(path); }); };
    };
    // The text is a pointer to a member function instead of a string, so changeEvent() can ask for
    // it again after a language change.
    struct Entry {
        SvgGenImage icon;
        QString (TalvanoLocalizations::*text)() const;
        std::function<void()> action;
    };
    _texts = texts;
    // The order here is the order on screen and also numbers the object names, from sideMenuEntry1
    // for index 0 to sideMenuEntry10. An entry inserted in the middle renames those below it.
    const std::vector<Entry> table = {
        {x16.mainMenuSettings(), &TalvanoLocalizations::sideMenuCommon,
         [r] {
             later(*r,
                   [](platform::Router& router) { router.navigateNamed(QStringLiteral("settings-common")); });
         }},
        {x16.reload(), &TalvanoLocalizations::sideMenuRereg,
         [this, c, r] { showSignInDialog(*c, *r, window(), true); }},
        {x16.mainMenuUserGroup(), &TalvanoLocalizations::homeChangeCurrentUser,
         [this, c, r] { showSignInDialog(*c, *r, window(), false); }},
        {x16.audio(), &TalvanoLocalizations::sideMenuAudioVideo, go(QStringLiteral("/settings/audio"))},
        {x16.menuSecondary(), &TalvanoLocalizations::sideMenuCodecs, go(QStringLiteral("/settings/codecs"))},
        {x16.mainMenuServices(), &TalvanoLocalizations::sideMenuSubs,
         go(QStringLiteral("/settings/notifications"))},
        {x16.mainMenuUser(), &TalvanoLocalizations::homePersonalAccount,
         [this, c] {
             // The task gets the container and a guarded window pointer, not the menu, because the
             // request can outlast this page. window() is asked at the click, when the menu sits
             // in its real window.
             platform::spawn(openPersonalAccount(*c, QPointer<QWidget>(window())), c->logger(),
                             QStringLiteral("personal account"));
         }},
        {x16.messageInfoBlack(), &TalvanoLocalizations::sideMenuAbout, go(QStringLiteral("/settings/about"))},
        {x16.exit(), &TalvanoLocalizations::sideMenuLogout,
         [c] { platform::spawn(signOut(*c), c->logger(), QStringLiteral("sign-out")); }},
        {x16.cross(), &TalvanoLocalizations::trayExit,
         [c] { platform::spawn(exitApplication(*c), c->logger(), QStringLiteral("exit")); }},
    };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto* entry = new QPushButton(table[i].icon.icon(std::nullopt, QSize(16, 16)),
                                      ((*texts).*table[i].text)(), this);
        // _textOf and _entries grow in step: index i means the same entry in both, which
        // changeEvent() relies on.
        _textOf.push_back(table[i].text);
        entry->setObjectName(QStringLiteral("sideMenuEntry%1").arg(i + 1));
        entry->setIconSize(QSize(16, 16));
        entry->setCursor(Qt::PointingHandCursor);
        entry->setFlat(true);
        entry->setMinimumHeight(48);
        entry->setStyleSheet(QStringLiteral(
            "QPushButton { text-align: left; padding-left: 16px; border: none; background: transparent; }"
            "QPushButton:hover { background: #F8F8F8; }"));
        // The table dies with the constructor, so the handler takes its own copy of the action.
        connect(entry, &QPushButton::clicked, this, [action = table[i].action] { action(); });
        column->addWidget(entry);
        _entries.push_back(entry);
    }
    // The stretch takes the spare height, which keeps the entries together at the top.
    column->addStretch(1);
}

// Only the texts are replaced; the buttons with their icons, names and actions stay, so a language
// change does not rebuild the menu.
void SideMenu::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        for (std::size_t i = 0; i < _entries.size(); ++i) {
            _entries[i]->setText(((*_texts).*_textOf[i])());
        }
    }
    QWidget::changeEvent(event);
}

// Compares whole paths, so callers put "/settings/" before the section: "audio" becomes
// "/settings/audio" and gets the audio and video text. The plain "/settings" and an unknown path
// end in talvano().
QString Settings::titleFor(const QString& path, const TalvanoLocalizations& texts) {
    if (path == QLatin1String("/settings/common")) {
        return texts.sideMenuCommon();
    }
    if (path == QLatin1String("/settings/audio")) {
        return texts.sideMenuAudioVideo();
    }
    if (path == QLatin1String("/settings/codecs")) {
        return texts.sideMenuCodecs();
    }
    if (path == QLatin1String("/settings/notifications")) {
        return texts.sideMenuSubs();
    }
    if (path == QLatin1String("/settings/about")) {
        return texts.sideMenuAbout();
    }
    return texts.talvano();
}

void Settings::changeEvent(QEvent* event) {
    // The title is tested because a change event may come before the constructor has made the
    // label.
    if (event->type() == QEvent::LanguageChange && _title) {
        // Put together as in the constructor, so title and section still agree after the change.
        const QString path =
            _section ? QStringLiteral("/settings/") + *_section : QStringLiteral("/settings");
        _title->setText(titleFor(path, *_container.read(localizationsProvider)));
    }
    QWidget::changeEvent(event);
}

Settings::Settings(platform::ProviderContainer& container, platform::Router& router,
                   std::optional<QString> section, QWidget* parent)
    : QWidget(parent), _container(container), _router(router), _section(section) {
    setObjectName(QStringLiteral("settingsPage"));
    setAutoFillBackground(true);
    const auto texts = container.read(localizationsProvider);
    const auto icons = installedIcons(container);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("settingsAppBar"));
    bar->setAutoFillBackground(true);
    // A plain QWidget fills itself with its Window colour only while autoFillBackground is on, as
    // set above. The palette is changed as a copy and has to be set back to take effect.
    QPalette colours = bar->palette();
    colours.setColor(QPalette::Window, installedDesign(container)->colors().primary());
    bar->setPalette(colours);
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);
    _back = new GlyphButton(Glyph::arrowLeft, Qt::white, 40, bar);
    _back->setObjectName(QStringLiteral("settingsBack"));
    _back->setCursor(Qt::PointingHandCursor);
    connect(_back, &QAbstractButton::clicked, this, [this] { back(); });
    row->addWidget(_back);
    const QString path = section ? QStringLiteral("/settings/") + *section : QStringLiteral("/settings");
    _title = new QLabel(titleFor(path, *texts), bar);
    _title->setObjectName(QStringLiteral("settingsTitle"));
    QFont font = _title->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    _title->setFont(font);
    _title->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(_title);
    row->addStretch(1);
    auto* logo = new QLabel(bar);
    logo->setObjectName(QStringLiteral("settingsLogo"));
    logo->setPixmap(
        icons->appLogos().masterLogo().pixmap(QColor(Qt::white), BoxFit::contain, std::nullopt, 24));
    row->addWidget(logo);
    layout->addWidget(bar);

    // An absent section means the menu. The last branch takes "about" and also a name that no test
    // above knows, so _body is set on every path before it goes into the layout.
    if (!section) {
        _menu = new SideMenu(container, router, this);
        _body = _menu;
    } else if (*section == QLatin1String("common")) {
        _body = new CommonSettings(container, router, this);
    } else if (*section == QLatin1String("audio")) {
        _body = new AudioSettings(container, this);
    } else if (*section == QLatin1String("codecs")) {
        _body = new Codecs(container, this);
    } else if (*section == QLatin1String("notifications")) {
        _body = new NotificationSettings(container, this);
    } else {
        _body = new AboutSettings(container, this);
    }
    // With stretch 1 the body gets the height that the fixed bar of 56 pixels leaves.
    layout->addWidget(_body, 1);

    // An incoming call always leaves the settings; so does the end of the session.
    platform::Router* r = &router;
    // The call state is listened to only if a client exists; the test is made once, while the page
    // is built.
    if (parlokit::AppClientController::hasClient()) {
        // The selector narrows the call state to its list of incoming calls. The handler captures
        // the router and not the page, as its deferred step may run when the page is gone.
        _incomingCalls = container.listen(
            parlokit::appCallStateProvider, [](const parlokit::AppCallState& s) { return s.incomingCalls; },
            [r](const QStringList&, const QStringList& now) {
                // The list also changes when a call goes away: from empty to one call leads to
                // "/", from one call to empty does nothing.
                if (!now.isEmpty()) {
                    later(*r, [](platform::Router& router) { router.navigate(QStringLiteral("/")); });
                }
            });
    }
    _session =
        container.listen(authorizationDataProvider, [r](const std::shared_ptr<AuthorizationData>&,
                                                        const std::shared_ptr<AuthorizationData>& now) {
            // A null value is the end of the session; new data that is not null leaves the page
            // open.
            if (!now) {
                later(*r, [](platform::Router& router) { router.navigate(QStringLiteral("/login")); });
            }
        });
}

QAbstractButton* Settings::backButton() const {
    return _back;
}

// The search query is provider state and outlives this page, so a filter typed among the
// notifications would still be set on later screens. It is cleared at once, while the address
// still names this page, and the pop follows a turn later.
void Settings::back() {
    if (_router.address().contains(QLatin1String("notifications"))) {
        _container.notifier(searchQueryProvider).setState(QString());
    }
    later(_router, [](platform::Router& router) { router.pop(); });
}

} // namespace talvano::settings_pages
