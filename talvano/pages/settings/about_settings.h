#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace talvano {

// "/settings/about": the version, the media-library note, the web site (only when the
// "siteUrl" setting names one) and the button that opens the folder with the logs.
class AboutSettings : public QWidget {
public:
    explicit AboutSettings(platform::ProviderContainer& container, QWidget* parent = nullptr);

    QLabel* version() const { return _version; }
    QLabel* siteLink() const { return _site; }
    QPushButton* logsButton() const { return _logs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> _openSite;
    QLabel* _version;
    QLabel* _site;
    QPushButton* _logs;
};

} // namespace talvano
