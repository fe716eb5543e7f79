#pragma once

#include "host/plugins/webpane/browser_engine.h"

#include <QObject>
#include <QUrl>

#include <map>
#include <memory>

class QWebEnginePage;
class QWebEngineProfile;
class QWebChannel;

namespace host {

class PageBridge;

// Browsers on Qt WebEngine: one off-the-record profile, one page per browser, no view.
// The page's messages come through a web channel object that only the injected function
// uses, and only while the main frame shows the page's own origin.
class WebEngineBrowserEngine final : public BrowserEngine {
public:
    WebEngineBrowserEngine();
    ~WebEngineBrowserEngine() override;

    void setEventSink(EventSink sink) override { _sink = std::move(sink); }
    std::int64_t createBrowser(const BrowserOptions& options) override;
    bool command(std::int64_t browserId, const QString& method,
                 const nlohmann::ordered_json& argument) override;

private:
    struct Browser;

    void emitEvent(std::int64_t id, nlohmann::ordered_json event);
    void load(Browser& browser, const QString& urlOrHtml, bool isHTML);

    EventSink _sink;
    std::unique_ptr<QWebEngineProfile> _profile;
    std::map<std::int64_t, std::unique_ptr<Browser>> _browsers;
    std::int64_t _lastId = 0;
};

} // namespace host
