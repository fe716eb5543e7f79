#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "talvano/models/window_type.h"

#include "platform/router/router.h"
#include "platform/state/state.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace talvano {

class TalvanoLocalizations;
class ToolkitTranslations;

// The root view of an application instance, used as the window's top-level widget. The
// main window gets the router (starting at the sign-in page), the theme and the window-wide
// Enter (answer a ringing call) and Escape (hang up); after its first frame it runs the
// app-wide start-up. A chat or file-transfer window shows the page its start-up prepared.
class CommunicatorApp : public QWidget {
public:
    // `page`: the prepared page of a sub-window; none in the main window.
    CommunicatorApp(platform::ProviderContainer& container, WindowType windowType,
                    std::unique_ptr<QWidget> page = nullptr, QWidget* parent = nullptr);
    ~CommunicatorApp() override;

    WindowType windowType() const { return _windowType; }
    // Main window only.
    platform::Router* router() const { return _router.get(); }
    const TalvanoLocalizations& localizations() const { return *_localizations; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Language, design sets and theme; again on each change of the language code.
    void build();
    // build() once the current signal has returned.
    void scheduleBuild();

    platform::ProviderContainer& _container;
    WindowType _windowType;
    std::shared_ptr<TalvanoLocalizations> _localizations;
    std::unique_ptr<platform::Router> _router;
    std::unique_ptr<ToolkitTranslations> _toolkit;
    QPointer<QWidget> _page;
    platform::Subscription _langCode;
    bool _firstFrameSeen = false;
    bool _buildScheduled = false;
};

} // namespace talvano
