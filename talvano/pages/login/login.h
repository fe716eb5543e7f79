#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "talvano/models/saved_auth_data.h"
#include "talvano/state/notification_center.h"

#include "platform/async/owned_task.h"
#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "platform/store/box.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace talvano {

class Api;
class Captcha;
class CubeGridSpinner;
class LoginTextField;
class TalvanoLocalizations;

// Where a field of the form was marked by the server.
enum class LoginErrorTypes { captcha, password, username, domain, endpoint };

// The sign-in page: signs in to the PBX API with domain, user name, password and, when the
// server asks, a captcha; remembers sign-ins in the encrypted box "auth_data"; registers the
// SIP account and, once it is registered, leaves for home. Signs in by itself at the first
// start of the process when "autoLogin" is on and the last credentials exist.
class Login : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The form alone (settings dialogs): no frame, no window change, "remember" checked,
        // no routing after success.
        bool embedded = false;
        // Run once the account reports "REGISTERED".
        std::function<void()> onSuccess;
        // With `embedded`: signs in at once with the saved sign-in it shows.
        bool immediateLogin = false;
    };

    // `goHome` leaves for the home route (not used by the embedded form).
    Login(platform::ProviderContainer& container, Options options, std::function<void()> goHome = {},
          QWidget* parent = nullptr);
    ~Login() override;

    // A sign-in attempt, as the button and Enter start it; nothing while one runs.
    void auth();

    bool loading() const { return _loading; }
    bool autoLoginPending() const { return _autoLoginPending; }
    bool remember() const;
    bool passwordObscured() const;
    const std::vector<LoginErrorTypes>& apiErrors() const { return _apiErrors; }
    const std::vector<SavedAuthData>& savedAuthData() const { return _savedAuthData; }
    const std::vector<SavedAuthData>& domainEntries() const { return _domainEntries; }
    const std::vector<SavedAuthData>& domainUsers() const { return _domainUsers; }

    LoginTextField* domainField() const { return _domain; }
    LoginTextField* usernameField() const { return _username; }
    LoginTextField* passwordField() const { return _password; }
    LoginTextField* proxyField() const { return _proxy; }
    QToolButton* domainMenuButton() const { return _domainMenu; }
    QToolButton* usernameMenuButton() const { return _usernameMenu; }
    QToolButton* proxyMenuButton() const { return _proxyMenu; }
    QToolButton* eyeButton() const { return _eye; }
    QCheckBox* rememberBox() const { return _remember; }
    QPushButton* loginButton() const { return _loginButton; }
    Captcha* captcha() const { return _captcha; }
    // The plain area shown while an automatic sign-in waits or runs.
    bool showsBlankArea() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    void retranslate();
    void setWindow();
    // Fills the menus and the fields from the saved sign-ins; the last one used, if any.
    std::optional<SavedAuthData> loadSavedSignIns();
    void refreshControllers(const SavedAuthData& record, bool initial = false);
    void updateUsersInDomain();
    void refreshMenus();
    void removeAllErrors();
    void removeError(LoginErrorTypes type);
    std::optional<QString> validateApiError(LoginErrorTypes type, const QString& label) const;
    bool validateForm();
    void onFieldEdited();
    void startLoading();
    void showError(const std::optional<QString>& text);
    // Ends the session this page's attempt stored and the registration has not completed.
    void endSessionLocally();
    void refreshPage();
    void refreshEye();
    void listenToRegistration();
    void onRegisterStatus(const QString& status);
    void simpleAlert(const QString& title, const QString& text);
    // Tells the user, before the first sign-in, that desktop notifications will not work.
    void alertNotificationService(NotificationCenterState state);
    platform::OwnedTask attempt(QString domain, QString username, QString password, QString proxy,
                                std::optional<QString> captcha, bool autoLogin);
    void reloadCaptcha(std::function<void()> done);
    platform::OwnedTask checkAuth(std::function<void()> done);
    void registerSip(const QString& username, const QString& domain, const QString& password,
                     const QString& hash, const QString& proxy);

    platform::ProviderContainer& _container;
    Options _options;
    std::function<void()> _goHome;
    std::shared_ptr<TalvanoLocalizations> _texts;
    std::shared_ptr<Api> _api;
    platform::Box* _authDataBox = nullptr;
    platform::Box* _settingsBox = nullptr;

    bool _autovalidate = false;
    bool _loading = false;
    bool _autoLoginPending = false;
    bool _obscurePassword = true;
    // The password came from a saved sign-in: it is never revealed.
    bool _passwordFromSaved = false;
    // An attempt of this page stored a session that no "REGISTERED" has completed yet: a
    // failure from here on must not leave it behind the form.
    bool _sessionPending = false;
    std::optional<QString> _captchaText;
    std::vector<LoginErrorTypes> _apiErrors;
    std::vector<SavedAuthData> _savedAuthData;
    std::vector<SavedAuthData> _domainEntries;
    std::vector<SavedAuthData> _domainUsers;
    QStringList _proxyList;

    QStackedWidget* _pages = nullptr;
    QWidget* _blank = nullptr;
    QLabel* _title = nullptr;
    QLabel* _version = nullptr;
    QLabel* _header = nullptr;
    LoginTextField* _domain = nullptr;
    LoginTextField* _username = nullptr;
    LoginTextField* _password = nullptr;
    LoginTextField* _proxy = nullptr;
    QToolButton* _domainMenu = nullptr;
    QToolButton* _usernameMenu = nullptr;
    QToolButton* _proxyMenu = nullptr;
    QToolButton* _eye = nullptr;
    QCheckBox* _remember = nullptr;
    Captcha* _captcha = nullptr;
    QPushButton* _loginButton = nullptr;
    CubeGridSpinner* _buttonSpinner = nullptr;

    platform::ViewWatch _watch;
    platform::Subscription _registerStatus;
    bool _registrationListened = false;
};

} // namespace talvano
