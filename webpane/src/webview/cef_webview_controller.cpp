/*
 * Creates a browser through the host and keeps its channels, readiness and event streams together.
 * initialize asks for the browser, opens its own channels under the returned id and then waits on
 * a completer; the ready event starts finishCreation, which makes one last call and completes it.
 * Later events pass through decodeEvent to the matching stream, and commands leave through send.
 * The completer, the finishing flag and the readiness value tie these steps together, and code
 * that resumes after a host call must check that the controller still exists before using it.
 */
#include "webpane/src/webview/cef_webview_controller.h"

#include "platform/async/spawn.h"
#include "platform/channels/missing_plugin_exception.h"
#include "platform/channels/platform_exception.h"
#include "platform/channels/plugin_registrar.h"
#include "platform/json/json_parse_error.h"
#include "platform/json/json_text.h"
#include "webpane/src/cursor/get_cursor_by_name.h"

#include <stdexcept>

namespace webpane {

namespace {

// Creation goes over this channel, and its name is also the prefix of each browser's own channels.
const QString mainChannel = QStringLiteral("webpane");
// What the page messages' decoder says of data it cannot read.
constexpr const char* unconvertible = "Cannot convert the provided data from webview.";

// Host-supplied text bound for the log, kept on one line.
QString oneLine(QString text) {
    // Each character is replaced separately, so "a\r\nb" keeps its length and gets two spaces.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The reference points into the event, so it must not outlive it. A missing value throws, and the
// event listener turns that into a log line.
const nlohmann::ordered_json& valueOf(const nlohmann::ordered_json& event) {
    const auto it = event.find("value");
    if (it == event.end()) {
        throw std::invalid_argument("the event has no value");
    }
    return *it;
}

std::int64_t integerValue(const nlohmann::ordered_json& event) {
    const auto& value = valueOf(event);
    // A number written as 1.0 is a float in JSON and is refused here, even though it is whole.
    if (!value.is_number_integer()) {
        throw std::invalid_argument("the value is not an integer");
    }
    return value.get<std::int64_t>();
}

QString textValue(const nlohmann::ordered_json& event) {
    const auto& value = valueOf(event);
    if (!value.is_string()) {
        throw std::invalid_argument("the value is not a text");
    }
    return QString::fromStdString(value.get<std::string>());
}

bool flagValue(const nlohmann::ordered_json& event) {
    const auto& value = valueOf(event);
    if (!value.is_boolean()) {
        throw std::invalid_argument("the value is not a flag");
    }
    return value.get<bool>();
}

int integerField(const nlohmann::ordered_json& event, const char* key) {
    const auto it = event.find(key);
    if (it == event.end() || !it->is_number_integer()) {
        throw std::invalid_argument(std::string("\"") + key + "\" is not an integer");
    }
    return it->get<int>();
}

std::exception_ptr closedError() {
    return std::make_exception_ptr(std::runtime_error("the browser was closed before it was ready"));
}

// The page decides how deep its text nests: copying or comparing a value recurses, so a
// message nested too deep is refused before anything walks it.
CefWebviewController::WebMessage decodeWebMessage(const QString& text) {
    // Failures are returned as values instead of thrown, so they reach the subscribers of
    // webMessage in the same order as the good messages.
    try {
        auto decoded = platform::parseJson(text);
        // Valid JSON is not enough: an array such as [1,2] or a bare number is reported as an
        // error.
        if (decoded.is_object()) {
            return decoded;
        }
        return std::make_exception_ptr(std::invalid_argument("the page message is no JSON object"));
    } catch (const platform::JsonTooDeepError&) {
        return std::make_exception_ptr(std::invalid_argument(unconvertible));
    } catch (const platform::JsonParseError&) {
        return std::make_exception_ptr(std::invalid_argument("the page message is no JSON"));
    }
}

// Turns an empty lookup into an exception, so that a number outside the enumeration is logged and
// never reaches a stream.
template <class E> E member(std::optional<E> found) {
    if (!found) {
        throw std::out_of_range("the value is no member of the enumeration");
    }
    return *found;
}

} // namespace

CefWebviewController::CefWebviewController(const platform::PluginRegistrar& registrar, platform::Logger& log)
    : _registrar(registrar), _log(log), _urlChanged(log, QStringLiteral("urlChanged")),
      _showContextMenu(log, QStringLiteral("showContextMenu")), _popupShow(log, QStringLiteral("popupShow")),
      _popupSize(log, QStringLiteral("popupSize")), _titleChanged(log, QStringLiteral("titleChanged")),
      _textSelectionReport(log, QStringLiteral("textSelectionReport")),
      _cursorChanged(log, QStringLiteral("cursorChanged")),
      _loadingState(log, QStringLiteral("loadingState")), _browserState(log, QStringLiteral("browserState")),
      _webMessage(log, QStringLiteral("webMessage")), _browserEvent(log, QStringLiteral("browserEvent")) {}

CefWebviewController::~CefWebviewController() {
    // A creation still waiting for the ready report would otherwise stay suspended for
    // good, holding its frame and its callers'. Its waiters resume later from the event
    // loop with this error and touch nothing of this object on the way out.
    if (_creatingCompleter) {
        _creatingCompleter->completeError(closedError());
    }
}

platform::Subscription CefWebviewController::addListener(std::function<void(const bool&)> listener) {
    return _valueListeners.add(std::move(listener));
}

void CefWebviewController::setValue(bool value) {
    // Setting the same value again is silent, so listeners hear of changes only.
    if (_value == value) {
        return;
    }
    // Stored before the listeners run, so one that reads value() sees the new state. A listener's
    // failure is logged and does not reach the creation that set the value.
    _value = value;
    if (const auto error = _valueListeners.callAll(value)) {
        platform::logFailure(_log, QStringLiteral("listener of the browser's readiness"), error);
    }
}

QCoro::Task<void> CefWebviewController::initialize(bool isHTML, QString startUrl, QString token,
                                                   QString accessToken) {
    if (_value) {
        co_return;
    }
    // A completer that is already completed, here after a failure, does not count as running, so
    // the call goes on to a fresh attempt.
    if (_creatingCompleter && !_creatingCompleter->isCompleted()) {
        // One browser per controller: a second caller waits for the running creation.
        auto running = _creatingCompleter->future();
        co_await std::move(running);
        co_return;
    }
    _creatingCompleter.emplace();
    // A browser that ended before it was ready reports nothing more to this creation.
    _events = {};
    // This copy and the weak pointer live in the coroutine's frame. They stay usable if the
    // controller is destroyed during the host call, when its members may no longer be touched.
    platform::Completer completer = *_creatingCompleter;
    const std::weak_ptr<int> alive = _alive;
    nlohmann::ordered_json arguments = {
        {"startUrl", startUrl.toStdString()}, {"webMessageFunction", "postToTalvano"},    {"isHTML", isHTML},
        {"token", token.toStdString()},       {"accessToken", accessToken.toStdString()},
    };
    platform::MethodOutcome outcome;
    try {
        auto creating = _registrar.methodChannel(mainChannel)
                            .invokeMethod(QStringLiteral("createBrowser"), std::move(arguments));
        outcome = co_await std::move(creating);
    } catch (...) {
        // Goes through the local copy because the check for a destroyed controller has not
        // happened yet. Waiting callers get the same error as this one.
        completer.completeError(std::current_exception());
        throw;
    }
    // From here on members are used again, so this check has to come directly after the await.
    if (alive.expired()) {
        std::rethrow_exception(closedError());
    }
    if (outcome.isNotImplemented()) {
        // Also told to anyone waiting, so that a later initialize may try again.
        const auto error = std::make_exception_ptr(
            platform::MissingPluginException(QStringLiteral("createBrowser"), mainChannel));
        _creatingCompleter->completeError(error);
        std::rethrow_exception(error);
    }
    // Nothing is thrown in this branch or the next: the error is stored in the completer and comes
    // out at the await at the end.
    if (outcome.isError()) {
        _creatingCompleter->completeError(
            std::make_exception_ptr(platform::PlatformException(outcome.platformError())));
    } else if (outcome.value().is_null()) {
        // Browser 0 for every unanswered creation would let two pages share one event channel.
        _creatingCompleter->completeError(std::make_exception_ptr(
            platform::PlatformException({QStringLiteral("no_browser_id"),
                                         QStringLiteral("the browser host gave no browser id"), nullptr})));
    } else if (!outcome.value().is_number_integer()) {
        const auto error = std::make_exception_ptr(std::invalid_argument("the browser id is not an integer"));
        _creatingCompleter->completeError(error);
        std::rethrow_exception(error);
    } else {
        // For id 5 the commands go over "webpane/5" and the events over "webpane/5/events".
        _browserId = outcome.value().get<std::int64_t>();
        const QString name = mainChannel + QLatin1Char('/') + QString::number(_browserId);
        // The command channel must exist before listening starts, because a ready event makes
        // finishCreation call it.
        _methodChannel.emplace(_registrar.methodChannel(name));
        _eventChannel.emplace(_registrar.eventChannel(name + QStringLiteral("/events")));
        _events = _eventChannel->listen(
            [this](const nlohmann::ordered_json& event) {
                // One unreadable event is logged and dropped, and the stream goes on with the
                // next.
                try {
                    decodeEvent(event);
                } catch (const std::exception& error) {
                    // The type is dumped as JSON because it may be anything at all, and "?" stands
                    // in when there is none.
                    const auto type =
                        event.is_object() && event.contains("type") ? event["type"].dump() : "?";
                    _log.warning(QStringLiteral("browser %1: event %2 not handled: %3")
                                     .arg(_browserId)
                                     .arg(oneLine(QString::fromStdString(type)),
                                          oneLine(QString::fromUtf8(error.what()))));
                }
            },
            [this](const platform::PlatformError& error) {
                _log.warning(QStringLiteral("browser %1: event stream error %2: %3")
                                 .arg(_browserId)
                                 .arg(oneLine(error.code), oneLine(error.message)));
            });
    }
    // The host's answer only means that the browser exists. The task stays suspended here until
    // finishCreation or a failure settles the completer.
    auto created = completer.future();
    co_await std::move(created);
}

QCoro::Task<void> CefWebviewController::send(QString method, nlohmann::ordered_json argument) {
    // The channel is tested, not the readiness, so commands can go out once the host has given an
    // id. As this is a coroutine, the error reaches the caller when the task is awaited.
    if (!_methodChannel) {
        throw std::logic_error("the browser is not created yet: " + method.toStdString() + " not sent");
    }
    auto sending = _methodChannel->invokeMethodOrThrow(std::move(method), std::move(argument));
    (void)co_await std::move(sending);
}

QCoro::Task<void> CefWebviewController::loadUrl(QString url) {
    return send(QStringLiteral("loadUrl"), url.toStdString());
}

QCoro::Task<void> CefWebviewController::loadHTML(QString html) {
    return send(QStringLiteral("loadHTML"), html.toStdString());
}

QCoro::Task<void> CefWebviewController::executeJavaScript(QString script) {
    return send(QStringLiteral("executeJavaScript"), script.toStdString());
}

QCoro::Task<void> CefWebviewController::setToken(QString token) {
    return send(QStringLiteral("setToken"), token.toStdString());
}

QCoro::Task<void> CefWebviewController::clearAllCookies() {
    return send(QStringLiteral("clearAllCookies"), nullptr);
}

// Last step of a creation, started by the ready event. It takes the weak pointer as a parameter
// because the controller may be gone when the host answers.
QCoro::Task<void> CefWebviewController::finishCreation(std::weak_ptr<int> alive) {
    std::exception_ptr failure;
    try {
        auto petting = _methodChannel->invokeMethodOrThrow(QStringLiteral("petTexture"));
        (void)co_await std::move(petting);
    } catch (...) {
        // Kept for later, because the completer is a member and may be used only after the check
        // below.
        failure = std::current_exception();
    }
    if (alive.expired()) {
        co_return;
    }
    // Cleared on both outcomes; if it stayed set after a failure, the ready report of the next
    // attempt would be ignored.
    _finishing = false;
    if (failure) {
        _creatingCompleter->completeError(failure);
        co_return;
    }
    // Waiters resume later from the event loop, so they find the value already true although it is
    // set after this line.
    _creatingCompleter->complete();
    setValue(true);
}

void CefWebviewController::decodeEvent(const nlohmann::ordered_json& event) {
    if (!event.is_object()) {
        throw std::invalid_argument("the event is not a map");
    }
    const auto typeIt = event.find("type");
    // An event without a textual type is skipped without a log line, as is one whose type matches
    // no branch below. A known type with a bad value throws instead.
    if (typeIt == event.end() || !typeIt->is_string()) {
        return;
    }
    const std::string& type = typeIt->get_ref<const std::string&>();
    if (type == "browserEvent") {
        _browserEvent.add(member(cefWebviewEventAt(integerValue(event))));
    } else if (type == "loadingState") {
        _loadingState.add(member(cefPageLoadingStateAt(integerValue(event))));
    } else if (type == "textSelectionReport") {
        _textSelectionReport.add(textValue(event));
    } else if (type == "browserState") {
        const CefWebviewStatus status = member(cefWebviewStatusAt(integerValue(event)));
        // True only while a creation waits for its first ready report. A second ready finds the
        // finishing flag set and is merely passed on, so petTexture is called once per attempt.
        const bool creating = _creatingCompleter && !_creatingCompleter->isCompleted() && !_finishing;
        if (status == CefWebviewStatus::ready && creating) {
            _finishing = true;
            platform::spawn(finishCreation(_alive), _log, QStringLiteral("browser creation"));
        } else if ((status == CefWebviewStatus::error || status == CefWebviewStatus::shutdown) && creating) {
            // This browser will never be ready: the creation ends, and the next initialize makes
            // a new one instead of waiting for good.
            _creatingCompleter->completeError(std::make_exception_ptr(platform::PlatformException(
                {QStringLiteral("browser_ended"),
                 QStringLiteral("the browser ended before it was ready (%1)").arg(toText(status)),
                 nullptr})));
        }
        // Every valid status is passed on, whatever it did to the creation. Subscribers may see
        // ready while value() is still false, because petTexture may not have been answered yet.
        _browserState.add(status);
    } else if (type == "urlChanged") {
        _urlChanged.add(textValue(event));
    } else if (type == "popupShow") {
        const bool shown = flagValue(event);
        // Hiding clears the size first, so whoever reacts to the hidden popup has already been
        // told that its rectangle is gone.
        if (!shown) {
            _popupSize.add(std::nullopt);
        }
        _popupShow.add(shown);
    } else if (type == "popupSize") {
        // All four fields are read before anything is published, so a missing width drops the
        // whole rectangle.
        _popupSize.add(CefRect{integerField(event, "x"), integerField(event, "y"),
                               integerField(event, "width"), integerField(event, "height")});
    } else if (type == "titleChanged") {
        _titleChanged.add(textValue(event));
    } else if (type == "cursorChanged") {
        _cursorChanged.add(getCursorByName(textValue(event)));
    } else if (type == "showContextMenu") {
        // The event is a bare signal: its value is not read, and true is sent each time.
        _showContextMenu.add(true);
    } else if (type == "webMessage") {
        // A value that is no text throws and is logged, while a text that is no JSON object goes
        // to the subscribers as an error.
        _webMessage.add(decodeWebMessage(textValue(event)));
    }
}

} // namespace webpane
