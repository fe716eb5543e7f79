#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/state/view_watch.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QSlider;

namespace platform {
class Router;
}

namespace talvano {

class Settings;

// The log level slider, 0 to 5: every move writes "logLevel"; a move to another level than
// the stored one runs `changed`.
class LogLevelSelector : public QWidget {
public:
    LogLevelSelector(platform::ProviderContainer& container, std::function<void()> changed,
                     QWidget* parent = nullptr);

    QSlider* slider() const { return _slider; }
    int currentValue() const { return _currentValue; }
    // A change to `value`, as a drag of the slider makes it.
    void onChanged(double value);

private:
    std::shared_ptr<Settings> _settings;
    std::function<void()> _changed;
    QSlider* _slider;
    int _currentValue;
};

// "/settings/common": the general preferences, the SIP account as the session knows it,
// and the log level.
class CommonSettings : public QWidget {
public:
    CommonSettings(platform::ProviderContainer& container, platform::Router& router,
                   QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return _scroll; }
    LogLevelSelector* logLevelSelector() const { return _logLevel; }
    QLabel* logLevelDescription() const { return _description; }
    // The place of the desktop notifications switch (empty while the centre offers none).
    QWidget* notificationsPlace() const { return _notificationsPlace; }
    // The rows, in their order.
    const std::vector<QWidget*>& rows() const { return _rows; }

private:
    platform::ProviderContainer& _container;
    std::shared_ptr<Settings> _settings;
    QScrollArea* _scroll;
    LogLevelSelector* _logLevel = nullptr;
    QLabel* _description = nullptr;
    QWidget* _notificationsPlace = nullptr;
    QWidget* _notificationsSwitch = nullptr;
    std::vector<QWidget*> _rows;
    platform::Subscription _levelChanges;
    platform::ViewWatch _watch;
};

} // namespace talvano
