#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace platform {
class Router;
}

namespace talvano {

class GlyphButton;
class TalvanoLocalizations;

namespace settings_pages {

// The side menu of "/settings": ten entries, each an icon and a text; a tap anywhere on
// an entry runs its action.
class SideMenu : public QWidget {
public:
    SideMenu(platform::ProviderContainer& container, platform::Router& router, QWidget* parent = nullptr);

    const std::vector<QPushButton*>& entries() const { return _entries; }

protected:
    void changeEvent(QEvent* event) override;

private:
    std::shared_ptr<const TalvanoLocalizations> _texts;
    std::vector<QPushButton*> _entries;
    std::vector<QString (TalvanoLocalizations::*)() const> _textOf;
};

// The settings page: the app bar with its back arrow, title and logo, over the side menu
// (no sub-page) or one sub-page ("common", "audio", "codecs", "notifications", "about").
// While it shows, an incoming call leaves the settings for "/", and the end of the session
// for "/login".
class Settings : public QWidget {
public:
    Settings(platform::ProviderContainer& container, platform::Router& router, std::optional<QString> section,
             QWidget* parent = nullptr);

    QAbstractButton* backButton() const;
    QLabel* title() const { return _title; }
    // The side menu; none on a sub-page.
    SideMenu* menu() const { return _menu; }
    QWidget* body() const { return _body; }
    // The sub-page shown; none for the side menu.
    const std::optional<QString>& section() const { return _section; }

    // The title of the page at `path`.
    static QString titleFor(const QString& path, const TalvanoLocalizations& texts);

protected:
    void changeEvent(QEvent* event) override;

private:
    void back();

    platform::ProviderContainer& _container;
    platform::Router& _router;
    std::optional<QString> _section;
    GlyphButton* _back;
    QLabel* _title = nullptr;
    SideMenu* _menu = nullptr;
    QWidget* _body = nullptr;
    platform::Subscription _incomingCalls;
    platform::Subscription _session;
};

} // namespace settings_pages

} // namespace talvano
