/*
 * Routes each method call of a sub-window by its name and hands back a task that yields the reply
 * text or nothing. Chat and transfer calls become coroutines that own the service they ask; the
 * other calls are worked out at once by answerLocally and wrapped in a finished task by ready.
 * Since handleMethodCallback is itself a plain function, an exception from a local answer leaves
 * the call directly and not through the task.
 */
#include "talvano/state/main_window_service.h"

#include "talvano/state/app_state_notifier.h"
#include "talvano/state/settings_providers.h"

#include <stdexcept>

namespace talvano {

namespace {

const QString& textArgument(const platform::WindowMethodCall& call) {
    // A missing argument throws with the method's name in front, as in "makeCall: the argument
    // must be a text". The returned reference points into the call, so it must not outlive it.
    if (!call.arguments) {
        throw std::invalid_argument(call.method.toStdString() + ": the argument must be a text");
    }
    return *call.arguments;
}

QString jsonText(const platform::Json& json) {
    return QString::fromStdString(json.dump());
}

// The chat and transfer services are held by value here, so the reply can be awaited
// after the caller's window or this service has gone.
QCoro::Task<std::optional<QString>> askChats(std::shared_ptr<ChatService> chats,
                                             platform::WindowMethodCall call,
                                             platform::WindowId fromWindowId) {
    co_return co_await chats->handleMethodCallback(std::move(call), fromWindowId);
}

QCoro::Task<std::optional<QString>> askTransfers(std::shared_ptr<FileTransferService> transfers,
                                                 platform::WindowMethodCall call) {
    co_return co_await transfers->handleMethodCallback(std::move(call));
}

QCoro::Task<std::optional<QString>> ready(std::optional<QString> reply) {
    co_return reply;
}

} // namespace

QCoro::Task<std::optional<QString>> MainWindowService::handleMethodCallback(platform::WindowMethodCall call,
                                                                            platform::WindowId fromWindowId) {
    // The match is a case-sensitive substring test and comes first: "chatOpened" goes to the
    // chats, "openChat" does not, and a name holding both words never reaches the transfers.
    if (call.method.contains(QLatin1String("chat"))) {
        if (!_services.chats) {
            return ready(std::nullopt);
        }
        return askChats(_services.chats, std::move(call), fromWindowId);
    }
    if (call.method.contains(QLatin1String("fileTransfer"))) {
        if (!_services.transfers) {
            return ready(std::nullopt);
        }
        return askTransfers(_services.transfers, std::move(call));
    }
    // The call is passed by reference, which works because answerLocally finishes before this
    // function returns; the task receives only the finished reply.
    return ready(answerLocally(call));
}

std::optional<QString> MainWindowService::answerLocally(const platform::WindowMethodCall& call) {
    if (call.method == QLatin1String("findContactById")) {
        return jsonText(_services.contacts->contactJsonById(textArgument(call)));
    }
    if (call.method == QLatin1String("findContactByName")) {
        return jsonText(_services.contacts->contactJsonByName(textArgument(call)));
    }
    if (call.method == QLatin1String("makeCall")) {
        // Only a domain user the chat names is called, with the dial pad's refusals.
        const QString& login = textArgument(call);
        if (const auto contact = _services.contacts->userContactByName(login)) {
            CallDetails details;
            details.contact = *contact;
            // The stored contact name is dialled when there is one, otherwise the login as it was
            // passed.
            details.number = CallNumber{CallNumberType::sip, contact->name.value_or(login)};
            (void)_ref.notifier(appStateControllerProvider).placeCall(details);
        } else {
            _ref.logger().warning(QStringLiteral("makeCall: the login names no domain user; no call"));
        }
        // A placed call and a refused one both give no reply, so the sub-window cannot tell them
        // apart from this.
        return std::nullopt;
    }
    if (call.method == QLatin1String("getDownloadPath")) {
        return _ref.read(settingsProvider)->downloadsPath();
    }
    if (call.method == QLatin1String("setDownloadPath")) {
        _ref.read(settingsProvider)->setDownloadsPath(textArgument(call));
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace talvano
