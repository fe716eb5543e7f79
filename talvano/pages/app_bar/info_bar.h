#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/l10n/talvano_localizations.h"

#include <QLabel>
#include <QWidget>

#include <memory>

namespace talvano {

// The user's name, login with domain, and PIN, one row each, on the app bar's band.
class InfoBar : public QWidget {
public:
    static constexpr int nameWidth = 250;
    static constexpr int loginWidth = 225;

    explicit InfoBar(platform::ProviderContainer& container, QWidget* parent = nullptr);

    // The full texts of the value column, before any cut.
    QString displayName() const { return _nameText; }
    QString login() const { return _loginText; }
    QString pin() const { return _pinText; }
    QLabel& nameValue() { return _nameValue; }
    QLabel& loginValue() { return _loginValue; }
    QLabel& pinValue() { return _pinValue; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void showLogin();
    static void setCut(QLabel& label, const QString& text, int width);

    std::shared_ptr<const TalvanoLocalizations> _texts;
    QLabel _nameLabel, _nameValue;
    QLabel _loginLabel, _loginValue;
    QLabel _pinLabel, _pinValue;
    QString _nameText, _loginText, _pinText;
    QString _userName, _domainName;
    platform::ViewWatch _watch;
};

} // namespace talvano
