/*
 * Takes typed or saved credentials through the server's sign-in to a SIP registration. auth()
 * checks the fields and starts attempt(), which gets a token, stores the session and calls
 * registerSip(); success is reported later, when onRegisterStatus() hears of the registration.
 * Failed attempts go through showError(), which ends a session still waiting for registration and
 * makes the form usable again. _loading lets one attempt run at a time, _autoLoginPending marks
 * the automatic one, and _sessionPending covers the time between the stored session and its
 * registration. The form must be built before saved sign-ins are loaded into it.
 */
#include "talvano/pages/login/login.h"

#include "talvano/components/alert_dialog.h"
#include "talvano/components/cube_grid_spinner.h"
#include "talvano/components/simple_alert.h"
#include "talvano/exceptions/api_exceptions.h"
#include "talvano/icons/icon_storage.h"
#include "talvano/icons/svg_image_widget.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/main_window/main_window_hooks.h"
#include "talvano/main_window/window_state_provider.h"
#include "talvano/models/jwt_payload.h"
#include "talvano/pages/login/captcha.h"
#include "talvano/pages/login/login_text_field.h"
#include "talvano/state/api.h"
#include "talvano/state/api_providers.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/app_user.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/device_info_provider.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/notification_center_notifier.h"
#include "talvano/state/saved_sign_ins.h"
#include "talvano/state/settings_providers.h"
#include "talvano/state/sign_in_boxes.h"
#include "talvano/state/sip_registration.h"
#include "talvano/styles/palette.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/providers/account_providers.h"
#include "pbxrest/vats_api/sign_in_models.h"
#include "platform/async/spawn.h"
#include "platform/json/json_text.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace talvano {

namespace {

// attempt() asks the server's answer for field errors in this order and collects the marks in the
// same order.
constexpr std::array<LoginErrorTypes, 5> serverMarkOrder{LoginErrorTypes::captcha, LoginErrorTypes::password,
                                                         LoginErrorTypes::username, LoginErrorTypes::domain,
                                                         LoginErrorTypes::endpoint};

QString serverFieldName(LoginErrorTypes type) {
    switch (type) {
    case LoginErrorTypes::captcha:
        return QStringLiteral("captcha");
    case LoginErrorTypes::password:
        return QStringLiteral("password");
    case LoginErrorTypes::username:
        return QStringLiteral("username");
    case LoginErrorTypes::domain:
        return QStringLiteral("domain");
    case LoginErrorTypes::endpoint:
        // Leaves the switch for the return below, which also gives the function a value for a
        // number outside the enumeration.
        break;
    }
    return QStringLiteral("endpoint");
}

// The end controls of the fields: dark while they can be used, a grey that still shows
// while they cannot.
const QColor suffixColor(0x55, 0x55, 0x55);
const QColor disabledSuffixColor(0x99, 0x99, 0x99);

// Four pixmaps go into the icon: normal and disabled, each for a ratio of 1 and 2. Qt then picks
// by the screen's scale and the button's state, so setEnabled() is enough to turn a control grey.
QIcon suffixIcon(const SvgGenImage& image) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(image.pixmap(suffixColor, BoxFit::contain, 16, 16, false, ratio), QIcon::Normal);
        icon.addPixmap(image.pixmap(disabledSuffixColor, BoxFit::contain, 16, 16, false, ratio),
                       QIcon::Disabled);
    }
    return icon;
}

// Keeps a field's drop-down under the field and inside the window: the menu opens from the
// button at the field's end, which would put most of it beyond the window's edge.
class MenuInsideWindow final : public QObject {
public:
    // The menu is the parent, so the filter lives as long as the menu does. The menu in turn
    // belongs to the button, which keeps both pointers valid while events arrive.
    MenuInsideWindow(QMenu* menu, QToolButton* button) : QObject(menu), _menu(menu), _button(button) {
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // QMenu has worked out its own position before the Show event arrives, so the geometry set
        // here replaces that one.
        if (watched == _menu && event->type() == QEvent::Show) {
            place();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void place() {
        // The button sits inside the field's text box.
        QWidget* field = _button->parentWidget() ? _button->parentWidget() : _button;
        const QWidget* window = field->window();
        // Window, field and menu are all measured in global coordinates, because a menu is a
        // top-level window of its own.
        const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        const QRect below(field->mapToGlobal(QPoint(0, field->height())), field->size());
        QSize size = _menu->sizeHint();
        // At least as wide as the field and at most as wide as the window. A hint of 120 with a
        // field of 300 in a window of 360 gives 300.
        size.setWidth(std::min(std::max(size.width(), field->width()), area.width()));
        // QRect::right() is left + width - 1, hence the + 1. With the window at 100 and 360 wide,
        // a menu of 300 may start between 100 and 160. The width limit above keeps the upper bound
        // from falling below the lower one, which std::clamp requires.
        int x = std::clamp(below.left(), area.left(), area.right() + 1 - size.width());
        int y = below.top();
        // With a window from 0 to 550, a field from 440 to 480 and a menu of 200, the menu would
        // end at 680. There are 70 px below and 440 above, so it moves to 440 - 200 = 240 and
        // keeps its full height. Where the space below is the larger one, the menu stays there and
        // is cut to that space.
        if (y + size.height() > area.bottom() + 1) {
            // No room below: above the field when there is more room there.
            const int above = field->mapToGlobal(QPoint(0, 0)).y();
            if (above - area.top() > area.bottom() + 1 - y) {
                y = std::max(area.top(), above - size.height());
            }
            size.setHeight(std::min(size.height(), std::max(area.bottom() + 1 - y, above - area.top())));
        }
        x = std::max(x, area.left());
        _menu->setGeometry(QRect(QPoint(x, y), size));
    }

    QMenu* _menu;
    QToolButton* _button;
};

// The button is made without a parent and goes to a LoginTextField as its end control. Its menu
// starts empty; refreshMenus() fills it and enables or disables the button accordingly.
QToolButton* menuButton(const QString& objectName, const QIcon& arrow) {
    auto* button = new QToolButton();
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setIcon(arrow);
    button->setIconSize(QSize(16, 16));
    // The menu opens on the press itself; the button has no click action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    new MenuInsideWindow(menu, button);
    button->setMenu(menu);
    // The icon is already an arrow, so Qt's own menu indicator is hidden and takes no width.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    return button;
}

} // namespace

Login::Login(platform::ProviderContainer& container, Options options, std::function<void()> goHome,
             QWidget* parent)
    : QWidget(parent), _container(container), _options(std::move(options)), _goHome(std::move(goHome)),
      _texts(container.read(localizationsProvider)), _watch(this, container) {
    setObjectName(QStringLiteral("loginPage"));
    _authDataBox = container.read(authDataBoxProvider);
    _settingsBox = container.read(settingsBoxProvider);
    // Everything below writes to the widgets made here, so the form has to exist first.
    build();

    // An embedded page leaves the main window's size and close button alone and starts with the
    // sign-in to be remembered.
    if (_options.embedded) {
        _remember->setChecked(true);
    } else {
        setWindow();
    }
    const std::optional<SavedAuthData> last = loadSavedSignIns();
    if (last && !_options.embedded) {
        _remember->setChecked(true);
        // Starts as false, so a setting that cannot be read means no automatic sign-in.
        bool autoLogin = false;
        platform::guarded(container.logger(), QStringLiteral("loginform: reading autoLogin"),
                          [&] { autoLogin = container.read(settingsProvider)->autoLogin(); });
        // After the first entry a saved sign-in still fills the form but no longer starts by
        // itself.
        if (!container.read(firstEntryDoneProvider) && autoLogin) {
            _autoLoginPending = true;
        }
    }
    // This does not ask for a saved record. If a needed field is empty, auth() drops the automatic
    // attempt and leaves the form open.
    if (_options.embedded && _options.immediateLogin) {
        _autoLoginPending = true;
    }
    // Comes after both places that can set _autoLoginPending, because the choice between the blank
    // area and the form depends on it.
    refreshPage();
    // Does nothing while there is no client yet; registerSip() calls it again after it has started
    // a registration.
    listenToRegistration();

    if (_autoLoginPending) {
        // Waits for the application's start-up (engine, notification centre, tray).
        _watch.watch(
            appStateControllerProvider, [](const AppState& s) { return s.appInitCompleted; },
            [this](bool completed) {
                // Both flags are read when the value arrives, not when the watch is set up. A
                // failed attempt clears _autoLoginPending, so a later change of the state does not
                // start another automatic one.
                if (completed && _autoLoginPending && !_loading) {
                    auth();
                }
            });
    }
    _watch.watch(
        notificationCenterControllerProvider, [](const NotificationCenter& centre) { return centre.state; },
        [this](NotificationCenterState state) { alertNotificationService(state); });
}

Login::~Login() = default;

void Login::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget(this);
    outer->addWidget(_pages);

    // The blank area has to be page 0 and the content page 1, since refreshPage() fetches the form
    // by index 1. It covers the form during an automatic sign-in in the main window.
    _blank = new QWidget(_pages);
    _blank->setObjectName(QStringLiteral("loginBlank"));
    _blank->setAutoFillBackground(true);
    QPalette white = _blank->palette();
    white.setColor(QPalette::Window, Qt::white);
    _blank->setPalette(white);
    _pages->addWidget(_blank);

    auto* content = new QWidget(_pages);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _pages->addWidget(content);

    const auto icons = installedIcons(_container);
    const TalvanoLocalizations& texts = *_texts;

    // An embedded page gets no title bar, which is why retranslate() tests _title and _version
    // before it uses them.
    if (!_options.embedded) {
        auto* bar = new QWidget(content);
        bar->setObjectName(QStringLiteral("loginTitleBar"));
        bar->setFixedHeight(48);
        bar->setAutoFillBackground(true);
        QPalette barPalette = bar->palette();
        barPalette.setColor(QPalette::Window, palette::primary.colorFor(Design::korvel));
        barPalette.setColor(QPalette::WindowText, Qt::white);
        bar->setPalette(barPalette);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(8);
        row->addWidget(new SvgImageWidget(icons->appLogos().masterLogo(), QColor(Qt::white), BoxFit::contain,
                                          28, 28, false, bar));
        _title = new QLabel(bar);
        _title->setObjectName(QStringLiteral("loginTitle"));
        _title->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: 600;"));
        row->addWidget(_title, 1);
        row->addWidget(new SvgImageWidget(icons->x16().messageInfo(), QColor(Qt::white), BoxFit::contain, 16,
                                          16, false, bar));
        _version = new QLabel(bar);
        _version->setObjectName(QStringLiteral("loginVersion"));
        _version->setTextFormat(Qt::PlainText);
        _version->setStyleSheet(QStringLiteral("color: white;"));
        row->addWidget(_version);
        column->addWidget(bar);
    }

    auto* form = new QWidget(content);
    form->setObjectName(QStringLiteral("loginForm"));
    auto* fields = new QVBoxLayout(form);
    fields->setContentsMargins(0, 12, 0, 12);
    fields->setSpacing(8);
    fields->setAlignment(Qt::AlignHCenter);

    _header = new QLabel(form);
    _header->setObjectName(QStringLiteral("loginHeader"));
    _header->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    fields->addWidget(_header, 0, Qt::AlignHCenter);

    SignInWindowResize resize;
    // Otherwise the function stays empty. Captcha tests it before each call, so the form then
    // shows and hides the captcha without changing any window.
    if (!_options.embedded && _container.read(mainWindowControllerProvider)) {
        resize = [this](WindowSizeAction action, int delta) {
            _container.notifier(windowStateProvider).changeWindowSizeRel(action, delta);
        };
    }

    const QIcon arrow = suffixIcon(icons->x16().tickDown());
    _domainMenu = menuButton(QStringLiteral("loginDomainMenu"), arrow);
    // The validator runs again at each validation and looks in _apiErrors, so a mark from the
    // server appears and disappears without a new field being made.
    _domain = new LoginTextField(LoginTextField::Options{texts.loginDomain(), true, false, _domainMenu,
                                                         [this] {
                                                             return validateApiError(LoginErrorTypes::domain,
                                                                                     _texts->loginDomain());
                                                         }},
                                 texts, resize, form);
    _usernameMenu = menuButton(QStringLiteral("loginUsernameMenu"), arrow);
    _username = new LoginTextField(
        LoginTextField::Options{
            texts.loginUsername(), true, false, _usernameMenu,
            [this] { return validateApiError(LoginErrorTypes::username, _texts->loginUsername()); }},
        texts, resize, form);
    _eye = new QToolButton();
    _eye->setObjectName(QStringLiteral("loginPasswordEye"));
    _eye->setAutoRaise(true);
    _eye->setIconSize(QSize(16, 16));
    _password = new LoginTextField(
        LoginTextField::Options{
            texts.loginPassword(), true, true, _eye,
            [this] { return validateApiError(LoginErrorTypes::password, _texts->loginPassword()); }},
        texts, resize, form);
    _proxyMenu = menuButton(QStringLiteral("loginProxyMenu"), arrow);
    // The proxy may stay empty, and it has no validator because the server's marks, listed in
    // serverMarkOrder, do not include it.
    _proxy = new LoginTextField(
        LoginTextField::Options{texts.loginProxyField(), false, false, _proxyMenu, {}}, texts, resize, form);
    for (LoginTextField* field : {_domain, _username, _password, _proxy}) {
        fields->addWidget(field, 0, Qt::AlignHCenter);
        connect(field, &LoginTextField::submitted, this, [this] { auth(); });
    }
    // An edit in any of these three clears all the server's marks, as the server judged the values
    // together. The proxy is connected separately because its edits leave the marks in place.
    for (LoginTextField* field : {_domain, _username, _password}) {
        connect(field->edit(), &QLineEdit::textChanged, this, [this] { onFieldEdited(); });
    }
    connect(_proxy->edit(), &QLineEdit::textChanged, this, [this] {
        if (_autovalidate) {
            validateForm();
        }
    });
    // A saved password cannot be revealed, and emptying the field is the way out of that state:
    // from then on the text is the user's own and the eye works again.
    connect(_password->edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty() && _passwordFromSaved) {
            _passwordFromSaved = false;
            refreshEye();
        }
    });
    connect(_eye, &QToolButton::clicked, this, [this] {
        // A saved password stays hidden even if a click gets here; refreshEye() disables the
        // button as well.
        if (_passwordFromSaved) {
            return;
        }
        _obscurePassword = !_obscurePassword;
        refreshEye();
    });

    _remember = new QCheckBox(form);
    _remember->setObjectName(QStringLiteral("loginRemember"));
    _remember->setFixedWidth(LoginTextField::fieldWidth);
    fields->addWidget(_remember, 0, Qt::AlignHCenter);

    // The captcha knows nothing of the API: signing in, fetching a new picture and looking up the
    // server's mark are all handed to it as functions.
    _captcha = new Captcha(
        Captcha::Options{
            [this] { auth(); },
            [this](const QString& text) {
                removeAllErrors();
                // _captchaText is set at the first edit. Until then an attempt sends no captcha at
                // all, which differs from sending an empty one.
                _captchaText = text;
                if (_autovalidate) {
                    validateForm();
                }
            },
            [this](std::function<void()> done) { reloadCaptcha(std::move(done)); },
            [this] { return validateApiError(LoginErrorTypes::captcha, _texts->loginCaptcha()); }},
        texts, *icons, _container.timers(), resize, form);
    fields->addWidget(_captcha, 0, Qt::AlignHCenter);
    // A captcha that is not in view reports no error, so the validation run when its picture
    // arrived has passed over it. This repeats the check once the field can be seen.
    connect(_captcha, &Captcha::shown, this, [this] {
        if (_autovalidate) {
            validateForm();
        }
    });

    _loginButton = new QPushButton(form);
    _loginButton->setObjectName(QStringLiteral("loginButton"));
    _loginButton->setFixedSize(LoginTextField::fieldWidth, 40);
    _loginButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; font-weight: 600; }")
            .arg(palette::primary.colorFor(Design::korvel).name()));
    auto* spinnerRow = new QHBoxLayout(_loginButton);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    // The spinner lies in the middle of the button, on the place of its text; startLoading()
    // therefore empties the text before showing it.
    _buttonSpinner = new CubeGridSpinner(QColor(Qt::white), 20, _loginButton);
    spinnerRow->addWidget(_buttonSpinner, 0, Qt::AlignCenter);
    _buttonSpinner->hide();
    connect(_loginButton, &QPushButton::clicked, this, [this] { auth(); });
    fields->addWidget(_loginButton, 0, Qt::AlignHCenter);

    column->addStretch(1);
    column->addWidget(form, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Fills the texts that the widgets above were made without: title, version, header, check box
    // and button.
    retranslate();
    refreshEye();
}

void Login::retranslate() {
    const TalvanoLocalizations& texts = *_texts;
    if (_title) {
        _title->setText(texts.talvano());
    }
    if (_version) {
        // The engine instance or its package information may not be there yet; the label then
        // reads "v." with no number.
        const auto instance = _container.read(engineInstanceProvider);
        const QString version =
            instance && instance->packageInfo ? instance->packageInfo->version : QString();
        _version->setText(QStringLiteral("v.") + version);
    }
    _header->setText(texts.authLoginHeader());
    _domain->setLabel(texts.loginDomain());
    _username->setLabel(texts.loginUsername());
    _password->setLabel(texts.loginPassword());
    _proxy->setLabel(texts.loginProxyField());
    _remember->setText(texts.loginRemember());
    // A language change during an attempt must not put the text back under the spinner;
    // showError() restores it when the attempt ends.
    _loginButton->setText(_loading ? QString() : texts.loginAuth());
}

void Login::changeEvent(QEvent* event) {
    // An event that comes before build() has made the labels is just passed on.
    if (event->type() == QEvent::LanguageChange && _header) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void Login::setWindow() {
    // The stored host is taken over before the first entry. Later the endpoint keeps the value it
    // has, so returning to this page does not overwrite it.
    if (!_container.read(firstEntryDoneProvider) && _settingsBox) {
        platform::guarded(_container.logger(), QStringLiteral("loginform: default API host"), [this] {
            _container.notifier(endpointProvider).setState(_container.read(settingsProvider)->apiHost());
        });
    }
    platform::WindowController* window = _container.read(mainWindowControllerProvider);
    // Without a window controller the endpoint has still been set above; there is just nothing to
    // resize.
    if (!window) {
        return;
    }
    // Made first: it turns the close button into the sign-in page's close handling.
    auto& state = _container.notifier(windowStateProvider);
    // The maximised state is left before the size is set, and the minimum is set before the size,
    // so that a larger earlier minimum cannot hold the window above 360 x 550.
    window->unmaximize();
    window->setMinimumSize(QSize(360, 550));
    state.changeWindowSize(360, 550);
    window->setPreventClose(true);
}

// Fills the fields and the lists behind the menus, and returns the last used sign-in. The
// constructor takes that result as the condition for ticking the check box and for the automatic
// sign-in, whereas the fields are filled from the first sorted record even when there is no last
// one.
std::optional<SavedAuthData> Login::loadSavedSignIns() {
    if (_settingsBox) {
        _proxyList = saved_sign_ins::proxies(*_settingsBox);
    }
    // If this fails _api stays empty, and attempt() and checkAuth() each test for that before a
    // request.
    platform::guarded(_container.logger(), QStringLiteral("loginform: reading the API"),
                      [this] { _api = _container.read(apiProvider); });
    if (!_authDataBox) {
        // The menus are refreshed on this path too: their lists are empty, which disables the
        // domain and username buttons, while the proxies may have been read already.
        refreshMenus();
        return std::nullopt;
    }
    auto last = _settingsBox ? saved_sign_ins::lastCredentials(*_settingsBox, *_authDataBox) : std::nullopt;
    _savedAuthData = saved_sign_ins::sorted(saved_sign_ins::all(*_authDataBox), last);
    if (!_savedAuthData.empty()) {
        refreshControllers(_savedAuthData.front(), true);
        _obscurePassword = true;
        _domainEntries = saved_sign_ins::domainEntries(_savedAuthData);
        // Reads the domain from the field, so it has to follow refreshControllers().
        updateUsersInDomain();
    }
    refreshMenus();
    return last;
}

// Puts a whole record into the form, so domain, user, password and proxy always change together.
// Choosing another user therefore also brings that user's password and proxy.
void Login::refreshControllers(const SavedAuthData& record, bool initial) {
    _domain->setText(record.domain);
    _username->setText(record.username);
    _password->setText(record.password);
    _proxy->setText(record.proxy.value_or(QString()));
    // Set once the texts are in: the handler for an emptied password clears this flag, and the
    // value that counts is the one for the new record. A record without a password leaves the eye
    // usable.
    _passwordFromSaved = !record.password.isEmpty();
    if (!initial) {
        _obscurePassword = true;
    }
    refreshEye();
}

void Login::updateUsersInDomain() {
    _domainUsers = saved_sign_ins::usersInDomain(_savedAuthData, _domain->text());
}

// Rebuilds all three menus from their lists. It has to run after any change to _domainEntries,
// _domainUsers or _proxyList, since the entries do not follow the lists by themselves.
void Login::refreshMenus() {
    const auto fill = [this](QToolButton* button, const std::vector<SavedAuthData>& records, bool byDomain) {
        QMenu* menu = button->menu();
        menu->clear();
        for (const auto& record : records) {
            QAction* action = menu->addAction(byDomain ? record.domain : record.username);
            // The record is captured by value because the lists do not last: updateUsersInDomain()
            // replaces _domainUsers, from which the username entries are made.
            connect(action, &QAction::triggered, this, [this, record, byDomain] {
                refreshControllers(record);
                // A new domain has other users, so their list is renewed before the menus are.
                // Choosing a user keeps the domain and with it the list.
                if (byDomain) {
                    updateUsersInDomain();
                }
                refreshMenus();
            });
        }
        // A button without entries is disabled, which also switches its arrow to the grey pixmap.
        button->setEnabled(!records.empty());
    };
    fill(_domainMenu, _domainEntries, true);
    fill(_usernameMenu, _domainUsers, false);
    QMenu* proxies = _proxyMenu->menu();
    proxies->clear();
    for (const QString& proxy : _proxyList) {
        connect(proxies->addAction(proxy), &QAction::triggered, this,
                [this, proxy] { _proxy->setText(proxy); });
    }
    _proxyMenu->setEnabled(!_proxyList.isEmpty());
}

void Login::onFieldEdited() {
    removeAllErrors();
    // Needed even though removeError() validates too: that happens when a mark was really removed,
    // while the new text has to be checked in either case.
    if (_autovalidate) {
        validateForm();
    }
}

void Login::removeError(LoginErrorTypes type) {
    const auto it = std::find(_apiErrors.begin(), _apiErrors.end(), type);
    if (it == _apiErrors.end()) {
        return;
    }
    // The mark goes before the form is validated, as the validators read _apiErrors and would
    // otherwise show the message once more.
    _apiErrors.erase(it);
    if (_autovalidate) {
        validateForm();
    }
}

void Login::removeAllErrors() {
    for (const auto type : {LoginErrorTypes::captcha, LoginErrorTypes::domain, LoginErrorTypes::endpoint,
                            LoginErrorTypes::password, LoginErrorTypes::username}) {
        removeError(type);
    }
}

// Turns a server mark into the message for one field. The label names the field inside the text,
// and a result without a value means the server had nothing against it.
std::optional<QString> Login::validateApiError(LoginErrorTypes type, const QString& label) const {
    if (std::find(_apiErrors.begin(), _apiErrors.end(), type) != _apiErrors.end()) {
        return _texts->loginFieldPleaseCheckValue(label);
    }
    return std::nullopt;
}

bool Login::validateForm() {
    bool valid = true;
    for (LoginTextField* field : {_domain, _username, _password, _proxy}) {
        // The field's check stands on the left of &&, so it runs even when an earlier one has
        // failed. With a bad domain and a bad password both fields show their message; the other
        // order would stop at the domain.
        valid = !field->validateField().has_value() && valid;
    }
    // While the captcha is out of view this gives no error, so it cannot block a sign-in that
    // needs none.
    valid = !_captcha->validateField().has_value() && valid;
    return valid;
}

bool Login::remember() const {
    return _remember->isChecked();
}

bool Login::passwordObscured() const {
    return _password->obscure();
}

bool Login::showsBlankArea() const {
    return _pages->currentWidget() == _blank;
}

void Login::refreshPage() {
    // The blank area is used for an automatic attempt in the main window. An embedded page shows
    // its form throughout, also during an immediate sign-in.
    _pages->setCurrentWidget(_autoLoginPending && !_options.embedded ? _blank : _pages->widget(1));
}

void Login::refreshEye() {
    // Either reason is enough to hide the text. _obscurePassword is the user's choice and survives
    // the time when a saved password overrides it.
    const bool obscured = _obscurePassword || _passwordFromSaved;
    _password->setObscure(obscured);
    const auto icons = _container.read(iconStorageProvider);
    if (icons->isInstalled()) {
        // The icon shows what a click will do: the open eye while the text is hidden, the closed
        // one while it can be read.
        _eye->setIcon(suffixIcon(obscured ? icons->x16().eyeOpened() : icons->x16().eyeClosed()));
    }
    _eye->setEnabled(!_passwordFromSaved);
}

void Login::startLoading() {
    // Set before the request is started, so that a second Enter or click finds the attempt running
    // and auth() returns.
    _loading = true;
    _loginButton->setText(QString());
    _buttonSpinner->show();
    const auto services = _container.read(appStateServicesProvider);
    // Each service may be an empty function, and calling an empty std::function throws. A notice
    // still showing is dismissed before the new one.
    if (services.dismissLoading) {
        services.dismissLoading();
    }
    if (services.showLoading) {
        services.showLoading(_texts->loading());
    }
}

// Ends an attempt, with or without a message: it is also called without a text after a successful
// registration and before an alert. The spinner, the button text, the blank area and the loading
// notice are all put back here, so each way out of an attempt has to pass through it or clear
// _loading itself.
void Login::showError(const std::optional<QString>& text) {
    endSessionLocally();
    _loading = false;
    _autoLoginPending = false;
    _buttonSpinner->hide();
    _loginButton->setText(_texts->loginAuth());
    refreshPage();
    const auto services = _container.read(appStateServicesProvider);
    if (services.dismissLoading) {
        services.dismissLoading();
    }
    if (text && services.showLoadingError) {
        services.showLoadingError(*text);
    }
}

void Login::endSessionLocally() {
    // Without a stored session waiting for its registration there is nothing to undo. After a
    // registration the flag is off, so the session of a signed-in user is left alone.
    if (!_sessionPending) {
        return;
    }
    // Cleared before the logout starts, so that another failure reported meanwhile does not start
    // a second one.
    _sessionPending = false;
    if (!_container.read(authorizationDataProvider)) {
        return;
    }
    _container.logger().info(QStringLiteral("loginform: the sign-in did not complete, ending its session"));
    // The session goes at once (token refresh, close handling, router); the engine's
    // account is switched off after it.
    platform::spawn(_container.notifier(appStateControllerProvider).logout(), _container.logger(),
                    QStringLiteral("loginform: ending the session"));
}

void Login::auth() {
    // One attempt at a time, whether from the button, Enter or the automatic sign-in.
    if (_loading) {
        return;
    }
    const QString domain = _domain->text().trimmed();
    const QString username = _username->text().trimmed();
    const QString password = _password->text().trimmed();
    const QString proxy = _proxy->text().trimmed();
    // A missing value means the user has typed no captcha; a text that was typed and then deleted
    // is sent as an empty one.
    const std::optional<QString> captcha =
        _captchaText ? std::optional<QString>(_captchaText->trimmed()) : std::nullopt;

    platform::guarded(_container.logger(), QStringLiteral("loginform: not ready for calls"), [this] {
        _container.notifier(appStateControllerProvider).readyToRecieveCalls(false);
        _container.notifier(isUnregThrownProvider).setState(std::nullopt);
    });
    if (_autoLoginPending) {
        // The automatic attempt goes without the form's checks: it shows no field error
        // before the user has typed anything, and a saved sign-in without its password
        // leaves the form waiting for it.
        if (domain.isEmpty() || username.isEmpty() || password.isEmpty()) {
            // The attempt is given up, so the next press of the button goes through the form's
            // checks like any other.
            _autoLoginPending = false;
            refreshPage();
            return;
        }
    } else {
        // From the first attempt by hand onwards each edit validates the form again; before that,
        // typing shows no errors.
        _autovalidate = true;
        if (!validateForm()) {
            return;
        }
    }
    // Without a host every request would go to "https:///webapi": say what to set instead.
    if (_container.read(endpointProvider).trimmed().isEmpty()) {
        _container.logger().warning(QStringLiteral("loginform: no PBX API host is set"));
        // Brings the form back if an automatic attempt had left the blank area in place, and
        // clears _autoLoginPending. No text is passed, as the alert below says what is missing.
        showError(std::nullopt);
        simpleAlert(_texts->attention(), _texts->loginPbxHostMissing());
        return;
    }
    startLoading();
    // _autoLoginPending is handed over as a value: showError() clears the member, while the
    // attempt still has to know how it was started.
    platform::spawnFor(this, attempt(domain, username, password, proxy, captcha, _autoLoginPending),
                       _container.logger(), QStringLiteral("loginform: sign-in"));
}

// The texts are taken by value because a coroutine outlives the call that starts it; references to
// auth()'s local variables would dangle after the first suspension.
platform::OwnedTask Login::attempt(QString domain, QString username, QString password, QString proxy,
                                   std::optional<QString> captcha, bool autoLogin) {
    platform::Logger& log = _container.logger();
    bool redirected = false;
    std::optional<pbxrest::AuthData> answer;
    try {
        // The exception lands in the last handler below, which reports a system error and frees
        // the form.
        if (!_api) {
            throw std::runtime_error("no API");
        }
        const QString fingerprint = _container.read(deviceInfoProvider);
        auto signingIn = _api->auth(domain, username, password, fingerprint, captcha, autoLogin);
        answer = co_await std::move(signingIn);
        // An answer without a token counts as a failure, before any session is made from it.
        if (answer->token.isEmpty()) {
            showError(_texts->apiErrorRetrievingAuthenticationTokens());
            co_return;
        }
        const platform::Json claims = jwtPayload(answer->token);
        log.debug(QStringLiteral("dbgr token is ") + platform::dumpJsonText(claims));
        auto session = std::make_shared<AuthorizationData>(AuthorizationData::fromJson(claims));
        // The password and the two tokens are added from the attempt and its answer; the rest of
        // the session comes from the token's claims.
        session->password = password;
        session->token = answer->token;
        session->refreshToken = answer->refreshToken;
        // Another user: the windows of the session before close while it still names its domain.
        if (const auto before = _container.read(authorizationDataProvider);
            before && AppUser::fromSession(*before).fullId() != AppUser::fromSession(*session).fullId()) {
            _container.notifier(appStateControllerProvider).closeSessionWindows();
        }
        _container.notifier(authorizationDataProvider).setState(session);
        // From here until the registration succeeds, showError() also ends this session.
        _sessionPending = true;

        // The sign-in is recorded after the server has given a token, so a rejected password does
        // not get into the saved list. The check box is read at this moment, not when the attempt
        // began.
        if (_authDataBox && _settingsBox) {
            saved_sign_ins::recordSignIn(*_authDataBox, *_settingsBox, username, domain, password, proxy,
                                         remember());
        }
    } catch (const ApiRedirectException&) {
        // Just noted here, so that the new attempt starts after this handler has ended. Handlers
        // are tried from top to bottom, which is why the particular API failures stand above
        // ApiException and std::exception.
        redirected = true;
    } catch (const ApiReturnedCodeWithDetailsException& e) {
        std::vector<LoginErrorTypes> marks;
        for (const auto type : serverMarkOrder) {
            if (e.getFieldErrors(serverFieldName(type))) {
                marks.push_back(type);
                // A mark on the user name moves the cursor to the password field as well, not to
                // the name.
                if (type == LoginErrorTypes::password || type == LoginErrorTypes::username) {
                    _password->edit()->setFocus();
                }
            }
        }
        std::optional<QString> image;
        // The message of this other error is the picture's data text, in the form that
        // Captcha::setImage() takes.
        if (const auto other = e.getOtherError()) {
            image = other->message;
        }
        // An automatic attempt that meets a captcha gets a message, since the user has not pressed
        // anything and the form now appears. In the other cases no notice is shown and the marked
        // fields say what is wrong.
        showError(autoLogin && image ? std::optional<QString>(
                                           _texts->loginUnableToAuthenticateUsingSavedDataCaptchaIsRequired())
                                     : std::nullopt);
        _apiErrors = std::move(marks);
        // Without a picture in the answer this takes an earlier captcha away and gives its height
        // back.
        _captcha->setImage(image);
        // Called directly instead of depending on _autovalidate, which an automatic attempt leaves
        // off; the server's marks would otherwise stay unseen.
        validateForm();
        co_return;
    } catch (const ApiReturnedCodeException& e) {
        showError(_texts->loginErrorLoadingDataFromApiErorrCodeField(e.code));
        co_return;
    } catch (const RequestInternalError&) {
        showError(QStringLiteral("Error connecting to ") + _container.read(vatsApiEndpointProvider));
        co_return;
    } catch (const ApiException& e) {
        log.error(QStringLiteral("loginform: some apiException ") + QString::fromLatin1(e.kindName()));
        showError(_texts->apiSystemErrorDuringAuthenticationPleaseContactDeveloper());
        co_return;
    } catch (const std::exception& e) {
        log.error(QStringLiteral("loginform: system error: ") + QString::fromUtf8(e.what()));
        showError(_texts->apiSystemErrorDuringAuthenticationPleaseContactDeveloper());
        co_return;
    }
    if (redirected) {
        // The API layer has moved the host already; the attempt starts again from the fields.
        _loading = false;
        auth();
        co_return;
    }
    // Every path without an answer has returned by now, so answer holds a value. _loading stays
    // on: the attempt ends when the registration status arrives or registerSip() fails.
    registerSip(username, domain, password, answer->hash, proxy);
}

void Login::registerSip(const QString& username, const QString& domain, const QString& password,
                        const QString& hash, const QString& proxy) {
    try {
        performSipRegister(_container, username, domain, password, hash, proxy);
        // Tried again here because a client may exist by now that did not when the page was made.
        // If the page is listening already, the call returns at once.
        listenToRegistration();
    } catch (const std::exception& e) {
        _container.logger().error(QStringLiteral("loginform: sip register failed: ") +
                                  QString::fromUtf8(e.what()));
        // The session was stored a moment ago and _sessionPending is on, so this also logs it out
        // before the alert appears.
        showError(std::nullopt);
        simpleAlert(_texts->attention(), _texts->sipRegisterErrorGeneric());
    }
}

void Login::listenToRegistration() {
    if (_registrationListened || !parlokit::AppClientController::hasClient()) {
        return;
    }
    try {
        _registerStatus =
            _container.notifier(parlokit::appConfStateProvider)
                .registerStatusStream()
                .listen([this](const parlokit::RegisterStatus& status) { onRegisterStatus(status.state); });
        // Set after listen() has succeeded, so a failure leaves it off and the next registration
        // tries again. Once on, it keeps repeated attempts from adding a second listener that
        // would handle each status twice.
        _registrationListened = true;
    } catch (const std::exception& e) {
        _container.logger().warning(QStringLiteral("loginform: no registration status: ") +
                                    QString::fromUtf8(e.what()));
    }
}

void Login::onRegisterStatus(const QString& status) {
    const RegisterStatusOutcome outcome = registerStatusOutcome(status, *_texts);
    switch (outcome.kind) {
    case RegisterStatusOutcome::Kind::registered: {
        // Has to come before showError() below, which would otherwise take the session for an
        // incomplete one and log it out.
        _sessionPending = false;
        platform::guarded(_container.logger(), QStringLiteral("loginform: after sip register"),
                          [this] { authAfterSipRegister(_container); });
        // Used here for its clean-up alone: it stops the spinner, dismisses the loading notice and
        // clears the flags of the attempt.
        showError(std::nullopt);
        if (_options.onSuccess) {
            _options.onSuccess();
        }
        // An embedded page reports through onSuccess and leaves it to its host to go on; the page
        // in the main window goes to the home screen itself.
        if (!_options.embedded && _goHome) {
            _goHome();
        }
        break;
    }
    case RegisterStatusOutcome::Kind::error:
        // The form is usable again for another attempt.
        showError(std::nullopt);
        simpleAlert(_texts->attention(), outcome.alertText);
        break;
    // Such a status says nothing final about the attempt, so the spinner keeps running.
    case RegisterStatusOutcome::Kind::ignored:
        break;
    }
}

void Login::simpleAlert(const QString& title, const QString& text) {
    SimpleAlertOptions options;
    options.onOk = [] {}; // OK only closes
    // The qualified name is needed: inside the class the member of the same name hides the free
    // function.
    talvano::simpleAlert(
        window(),
        AlertKit{_texts.get(), &_container.read(iconStorageProvider)->x16(), AlertStyle::of(Design::korvel)},
        AlertType::error, title, text, std::move(options));
}

void Login::alertNotificationService(NotificationCenterState state) {
    // The alert belongs to the time before the first entry; afterwards changes of the state pass
    // without one here.
    if (_container.read(firstEntryDoneProvider)) {
        return;
    }
    std::optional<QString> text;
    if (state == NotificationCenterState::error) {
        text = _texts->notificationServiceError();
    } else if (state == NotificationCenterState::notSupported) {
        text = _texts->notificationServiceIsNotSupported();
    }
    // States other than the two above need no alert.
    if (!text) {
        return;
    }
    // A page just made is not in its window yet: the alert goes over the window a turn later.
    QTimer::singleShot(0, this, [this, text = *text] { simpleAlert(_texts->attention(), text); });
}

void Login::reloadCaptcha(std::function<void()> done) {
    platform::spawnFor(this, checkAuth(std::move(done)), _container.logger(),
                       QStringLiteral("loginform: captcha"));
}

platform::OwnedTask Login::checkAuth(std::function<void()> done) {
    try {
        if (!_api) {
            throw std::runtime_error("no API");
        }
        auto checking = _api->checkAuth();
        const pbxrest::AuthData answer = co_await std::move(checking);
        // An empty picture text becomes a missing value, which hides the captcha and shrinks the
        // window instead of trying to decode nothing.
        const std::optional<QString> image =
            answer.captchaImage.isEmpty() ? std::nullopt : std::optional<QString>(answer.captchaImage);
        // For a new picture this already ends the captcha's loading state. The same picture again
        // changes nothing there, and then the done() below is what stops the spinner.
        _captcha->setImage(image);
    } catch (const ApiReturnedCodeException&) {
        showError(_texts->apiCaptchaIsRequiredCannotAutologin());
    } catch (const ApiReturnedCodeWithDetailsException&) {
        showError(_texts->apiCaptchaIsRequiredCannotAutologin());
    } catch (const std::exception&) {
        // Any other failure leaves the picture as it was.
    }
    // Reached after a success and after each failure handled above. Captcha ignores its reload
    // button while loading, so leaving this out on any path could lock the button.
    done();
}

} // namespace talvano
