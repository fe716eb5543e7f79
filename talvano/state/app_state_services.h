#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "platform/windows/window_hub.h"
#include "talvano/icons/alert_type.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/state/call_details.h"
#include "talvano/state/campaign.h"

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// What the app-wide state controller of the main window needs from the layers that
// come with the screens (contacts, chats, file transfers, notifications, tray, overlay,
// campaigns, video). The shell fills AppStateServices; each layer replaces its part.
namespace talvano {

// The screen that asked for something: it can show an alert over its window.
class ScreenContext {
public:
    virtual ~ScreenContext() = default;
    virtual const TalvanoLocalizations& localizations() const = 0;
    virtual void simpleAlert(AlertType type, const QString& title, const QString& text) = 0;
};

// The JSON map of the placeholder contact (id -1) that cross-window lookups answer with.
platform::Json unknownContactJson();

// Lookups in the contact books and their caches. This base knows nobody; the services'
// default is the ProviderContactDirectory over the container's caches.
class ContactDirectory {
public:
    virtual ~ContactDirectory() = default;
    // Keeps the contact and group caches filled from the loaded books, for the life of ref.
    virtual void keepCachesFilled(platform::Ref& ref) { (void)ref; }
    // The far end for a shown address (a number or login) of an incoming call.
    virtual CallDetails searchCallDetails(const QString& text, const QString& domainName) const {
        return CallDetails::unknown(text, domainName);
    }
    // The domain user with that SIP login.
    virtual std::optional<Contact> userContactByName(const QString& login) const {
        (void)login;
        return std::nullopt;
    }
    // The JSON map of the first cached contact whose id in decimal is `id`, else the placeholder's.
    virtual platform::Json contactJsonById(const QString& id) const {
        (void)id;
        return unknownContactJson();
    }
    // The JSON map of the domain user with that login, else the placeholder's.
    virtual platform::Json contactJsonByName(const QString& login) const {
        (void)login;
        return unknownContactJson();
    }
};

// A chat text received from a domain user, as the chat store files it.
struct ReceivedChatMessage {
    QString authorFirstName;    // the contact's display name
    QString authorId;           // the contact's id in decimal
    std::int64_t createdAt = 0; // ms since the epoch
    QString id;
    QString text;
    QDateTime time; // local time of arrival
    bool operator==(const ReceivedChatMessage&) const = default;
};

class ChatService {
public:
    virtual ~ChatService() = default;
    virtual void newChatMessage(const QString& chatId, ReceivedChatMessage message) = 0;
    virtual QCoro::Task<std::optional<QString>> handleMethodCallback(platform::WindowMethodCall call,
                                                                     platform::WindowId fromWindowId) = 0;
    // The session ends: the chat windows close.
    virtual void closeWindows() {}
};

class FileTransferService {
public:
    virtual ~FileTransferService() = default;
    virtual void incomingTransferMessage(const QString& peer, const QString& body) = 0;
    virtual QCoro::Task<std::optional<QString>> handleMethodCallback(platform::WindowMethodCall call) = 0;
    // The session ends: the transfer windows close, a transfer under way cancelled first.
    virtual void closeWindows() {}
};

struct AppStateServices {
    // Defined in the source: every provider and screen copies these, compiled once there.
    AppStateServices();
    AppStateServices(const AppStateServices&);
    AppStateServices(AppStateServices&&) noexcept;
    AppStateServices& operator=(const AppStateServices&);
    AppStateServices& operator=(AppStateServices&&) noexcept;
    ~AppStateServices();

    // This window's side of the hub; without a hub no cross-window service is installed.
    platform::WindowLink windowLink;
    std::shared_ptr<const TalvanoLocalizations> texts;
    std::shared_ptr<ContactDirectory> contacts;
    std::shared_ptr<ChatService> chats;             // none: chat texts and calls are dropped
    std::shared_ptr<FileTransferService> transfers; // none: transfer messages and calls are dropped
    std::function<void(const QString& text)> showLoading;
    std::function<void()> dismissLoading;
    // The loading overlay's error toast.
    std::function<void(const QString& text)> showLoadingError;
    std::function<QCoro::Task<void>()> initNotificationCenter;
    std::function<void()> initSystemTray;
    std::function<void(const Campaign&)> initCampaign;
    // Ends the campaign that was current when the session ended.
    std::function<void(const Campaign&)> endCampaign;
};

AppStateServices defaultAppStateServices();

inline const platform::Provider<AppStateServices> appStateServicesProvider{
    "appStateServicesProvider", [](platform::Ref&) { return defaultAppStateServices(); }};

} // namespace talvano

PLATFORM_STATE_EXTERN(talvano::AppStateServices);
