#pragma once

// The seam between the "webpane" plug-in and the browser engine it opens only when a page
// is first asked for: the engine library is loaded by path at run time, so a process that
// never shows a page never maps it. Header only: both sides see the same definitions.

#include <QString>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>

namespace host {

struct BrowserOptions {
    QString startUrl;
    QString webMessageFunction;
    bool isHTML = false;
    QString token;
    QString accessToken;
};

// The browsers of one plug-in. UI thread only.
class BrowserEngine {
public:
    // Each event of a browser, as the per-browser event channel carries it.
    using EventSink = std::function<void(std::int64_t browserId, nlohmann::ordered_json event)>;

    virtual ~BrowserEngine() = default;

    // Called once, before the first browser is made.
    virtual void setEventSink(EventSink sink) = 0;
    // Starts the engine itself; called once, at a turn of the event loop of its own, before
    // the first browser is made, so that no single turn carries all of the engine's start.
    virtual void start() {}
    // A new browser's id (1, 2, ..., never given twice). Throws std::exception when the
    // browser cannot be made.
    virtual std::int64_t createBrowser(const BrowserOptions& options) = 0;
    // One command of the browser's method channel; false for a method it does not know.
    virtual bool command(std::int64_t browserId, const QString& method,
                         const nlohmann::ordered_json& argument) = 0;
};

// The engine library's one entry point, looked up by this name.
using CreateBrowserEngineFunction = BrowserEngine* (*)();
inline constexpr const char* createBrowserEngineSymbol = "talvano_create_browser_engine";
// The engine library's file name, next to the executable.
inline constexpr const char* browserEngineLibrary = "libwebpane_engine.so";

} // namespace host
