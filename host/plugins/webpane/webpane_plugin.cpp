/*
 * Carries browser calls from the application's channels to a browser engine and the engine's
 * events back. A creation call on the main channel goes through createWhenStarted, which loads and
 * starts the engine once, and then createBrowser, which gets an id from the engine and has
 * serveBrowser open that browser's own method and event channels. Events come in through pushEvent
 * and go to the listener, or wait in the browser's record until there is one. Callbacks hold a
 * weak pointer, to the plug-in or to its _alive token, and check it before they touch the plug-in.
 */
#include "host/plugins/webpane/webpane_plugin.h"

#include <QSysInfo>
#include <QTimer>
#include <QtGlobal>

#include <coroutine>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace host {

namespace {

const QString mainChannel = QStringLiteral("webpane");
const QString versionMethod = QStringLiteral("getPlatformVersion");
const QString createMethod = QStringLiteral("createBrowser");
// Each name gets its own handler in serveBrowser, which passes it unchanged to the engine's
// command(). A new browser command has to be listed here as well as handled in the engine.
const char* const browserMethods[] = {"loadUrl",  "loadHTML",        "executeJavaScript",
                                      "setToken", "clearAllCookies", "petTexture"};

// Browser 3 gets the method channel "webpane/3", and its events go over "webpane/3/events".
QString browserChannel(std::int64_t id) {
    return mainChannel + QLatin1Char('/') + QString::number(id);
}

// Throws when the key is missing or holds another type, which createBrowser turns into a
// "create_failed" answer: {"token": 5} gives the reason "token" is not a text. The message names
// the key and leaves out the value. An empty text is accepted.
QString textArgument(const nlohmann::ordered_json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) {
        throw std::invalid_argument(std::string("\"") + key + "\" is not a text");
    }
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

std::shared_ptr<WebpanePlugin> WebpanePlugin::registerWithRegistrar(platform::PluginRegistrar& registrar,
                                                                    EngineLoader loader) {
    auto plugin = std::make_shared<WebpanePlugin>(registrar, std::move(loader));
    // The handlers capture a weak pointer so that the channel does not keep the plug-in alive; the
    // shared one goes to the registrar and to the caller.
    std::weak_ptr<WebpanePlugin> weak = plugin;
    for (const QString& method : {versionMethod, createMethod}) {
        plugin->_methodChannel.setMethodHandler(
            method, [weak, method](nlohmann::ordered_json argument) -> QCoro::Task<platform::MethodOutcome> {
                // Creation is a coroutine of its own because the first one waits over several
                // turns of the event loop; the version query is answered at once.
                if (method == createMethod) {
                    co_return co_await createWhenStarted(weak, std::move(argument));
                }
                auto self = weak.lock();
                if (!self) {
                    co_return platform::MethodOutcome::notImplemented();
                }
                co_return self->handleMethodCall(method, argument);
            });
    }
    registrar.addPlugin(QString::fromLatin1(key), plugin);
    return plugin;
}

namespace {

// Resumes at a later turn of the event loop, after the events waiting now.
struct NextTurn {
    // Suspends every time, so even with nothing queued the coroutine goes back through the event
    // loop.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        QTimer::singleShot(0, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<platform::MethodOutcome> WebpanePlugin::createWhenStarted(std::weak_ptr<WebpanePlugin> weak,
                                                                      nlohmann::ordered_json argument) {
    // This self lives until the end of the if block, so the plug-in stays alive across the waits
    // inside it. Creations that come after the start skip the block and its waits.
    if (auto self = weak.lock(); self && !self->_engineStarted) {
        // Opening the engine library and starting the engine each hold the UI thread for a
        // while: each gets a turn of its own, and the events in between are handled.
        co_await NextTurn{};
        if (auto loading = weak.lock()) {
            loading->loadEngine();
        }
        co_await NextTurn{};
        // Several creations may be waiting here at once. The first to arrive sets the flag before
        // calling start(), so the others do not start the engine again. The flag is also set when
        // no engine was found, and later calls then go straight to createBrowser.
        if (auto starting = weak.lock(); starting && !starting->_engineStarted) {
            starting->_engineStarted = true;
            if (starting->_engine) {
                starting->_engine->start();
            }
        }
        co_await NextTurn{};
    }
    auto self = weak.lock();
    if (!self) {
        co_return platform::MethodOutcome::notImplemented();
    }
    co_return self->createBrowser(argument);
}

namespace {

// Chromium ends the whole process when it runs as root with its sandbox on; the pages are
// then refused as not available instead. Only whoever starts the program can turn it off.
bool browserSandboxCanStart() {
    // For root, the first variable counts by being set, whatever its value, while the second must
    // contain the flag.
    return geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ||
           qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QStringLiteral("--no-sandbox"));
}

} // namespace

std::unique_ptr<BrowserEngine> WebpanePlugin::openEngineLibrary() {
    if (!browserSandboxCanStart()) {
        return nullptr;
    }
    std::error_code error;
    // The link names the real executable, so a start through a symbolic link still looks for the
    // library beside the program itself.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return nullptr;
    }
    const auto path = exe.parent_path() / browserEngineLibrary;
    if (!std::filesystem::exists(path, error)) {
        return nullptr;
    }
    // Never closed: a browser engine cannot be unloaded from a running process.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW binds the library's functions during dlopen, so an unresolved one shows up here as
    // a null handle and not at some later call.
    if (!handle) {
        return nullptr;
    }
    const auto create =
        reinterpret_cast<CreateBrowserEngineFunction>(dlsym(handle, createBrowserEngineSymbol));
    return create ? std::unique_ptr<BrowserEngine>(create()) : nullptr;
}

QString WebpanePlugin::platformVersion() {
    return QStringLiteral("Linux ") + QSysInfo::kernelVersion();
}

WebpanePlugin::WebpanePlugin(platform::PluginRegistrar& registrar, EngineLoader loader)
    : _registrar(registrar), _methodChannel(registrar.methodChannel(mainChannel)),
      _loader(std::move(loader)) {}

WebpanePlugin::~WebpanePlugin() {
    _methodChannel.removeMethodHandlers();
    // Clears the handlers of every browser with a record in _browsers. The registrar is held by
    // reference and is used here, so it must still be usable at this point.
    for (const auto& [id, browser] : _browsers) {
        _registrar.methodChannel(browserChannel(id)).removeMethodHandlers();
        _registrar.eventChannel(browserChannel(id) + QStringLiteral("/events")).setStreamHandler({});
    }
}

platform::MethodOutcome WebpanePlugin::handleMethodCall(const QString& method,
                                                        const nlohmann::ordered_json& argument) {
    if (method == versionMethod) {
        return platform::MethodOutcome::success(platformVersion().toStdString());
    }
    if (method == createMethod) {
        return createBrowser(argument);
    }
    return platform::MethodOutcome::notImplemented();
}

void WebpanePlugin::loadEngine() {
    if (_engineTried) {
        return;
    }
    // Set before the loader runs, so a loader that gave no engine is not tried again.
    _engineTried = true;
    _engine = _loader ? _loader() : nullptr;
    if (_engine) {
        std::weak_ptr<int> alive = _alive;
        // _alive is declared after _engine and is therefore destroyed before it: an event reported
        // while the engine is being destroyed finds the token expired and is dropped.
        _engine->setEventSink([this, alive](std::int64_t id, nlohmann::ordered_json event) {
            if (!alive.expired()) {
                pushEvent(id, std::move(event));
            }
        });
    }
}

platform::MethodOutcome WebpanePlugin::createBrowser(const nlohmann::ordered_json& argument) {
    loadEngine();
    if (!_engine) {
        return platform::MethodOutcome::notImplemented();
    }
    if (!argument.is_object()) {
        return platform::MethodOutcome::error(QStringLiteral("bad_argument"),
                                              QStringLiteral("createBrowser takes a map"));
    }
    try {
        BrowserOptions options;
        options.startUrl = textArgument(argument, "startUrl");
        options.webMessageFunction = textArgument(argument, "webMessageFunction");
        const auto isHTML = argument.find("isHTML");
        // Optional, unlike the texts: a missing value, null or the text "true" all count as false.
        options.isHTML = isHTML != argument.end() && isHTML->is_boolean() && isHTML->get<bool>();
        options.token = textArgument(argument, "token");
        options.accessToken = textArgument(argument, "accessToken");
        const std::int64_t id = _engine->createBrowser(options);
        // The channels are set up before the id is returned, so the caller can use them as soon as
        // it has the answer.
        serveBrowser(id);
        return platform::MethodOutcome::success(id);
    } catch (const std::exception& error) {
        // The reason only: the arguments hold tokens.
        return platform::MethodOutcome::error(QStringLiteral("create_failed"),
                                              QString::fromUtf8(error.what()));
    }
}

void WebpanePlugin::serveBrowser(std::int64_t id) {
    // Makes the record if there is none and keeps an existing one, with the events that pushEvent
    // may already have stored in it.
    _browsers[id];
    const auto channel = _registrar.methodChannel(browserChannel(id));
    std::weak_ptr<int> alive = _alive;
    for (const char* name : browserMethods) {
        const QString method = QString::fromLatin1(name);
        channel.setMethodHandler(
            method,
            [this, alive, id,
             method](nlohmann::ordered_json argument) -> QCoro::Task<platform::MethodOutcome> {
                if (alive.expired() || !_engine) {
                    co_return platform::MethodOutcome::notImplemented();
                }
                co_return _engine->command(id, method, argument) ? platform::MethodOutcome::success(0)
                                                                 : platform::MethodOutcome::notImplemented();
            });
    }
    _registrar.eventChannel(browserChannel(id) + QStringLiteral("/events"))
        .setStreamHandler({[this, alive, id](platform::EventSink sink) {
                               if (alive.expired()) {
                                   return;
                               }
                               Browser& browser = _browsers[id];
                               browser.sink = sink;
                               // The list is emptied before delivery, so a later listener does not
                               // get the same events again. They go out in the order they arrived.
                               for (auto& event : std::exchange(browser.early, {})) {
                                   sink.success(std::move(event));
                               }
                           },
                           [this, alive, id] {
                               if (!alive.expired()) {
                                   _browsers[id].sink = {};
                               }
                           }});
}

void WebpanePlugin::pushEvent(std::int64_t id, nlohmann::ordered_json event) {
    // An engine may report on a browser before its creation has been answered.
    Browser& browser = _browsers[id];
    if (browser.sink.isActive()) {
        browser.sink.success(std::move(event));
    } else {
        browser.early.push_back(std::move(event));
    }
}

} // namespace host
