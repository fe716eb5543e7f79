/*
 * Puts the user's SIP account into the engine, asks it to register, and finishes the sign-in once
 * that has worked. performSipRegister builds the account with sipAccountDetails, fixes the codec
 * order and sends REGISTER without waiting for an answer. The answer comes later as a status text,
 * which registerStatusOutcome sorts into success, an error with its message, or nothing to act on.
 * authAfterSipRegister then works from the session in the container and sets presence,
 * subscriptions and devices. The engine calls here address the account by fixedAccountId().
 */
#include "talvano/state/sip_registration.h"

#include "parlokit/bindings/app_client_controller.h"
#include "talvano/state/history_controller.h"

#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/presence_controller.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"
#include "talvano/state/app_codecs_notifier.h"
#include "talvano/state/app_devices_notifier.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/buddy_storage_notifier.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/saved_sign_ins.h"
#include "talvano/state/sign_in_boxes.h"
#include "talvano/state/user_provider.h"

namespace talvano {

using parlokit::ConfigurationController;
using parlokit::fixedAccountId;
using parlokit::PresenceController;

// Works on its own copy of the template: keys set here replace the template's values, and all
// other keys pass through unchanged.
parlokit::StringMap sipAccountDetails(parlokit::StringMap details, const QString& username,
                                      const QString& domain, const QString& password, const QString& hash,
                                      const QString& proxy) {
    const auto set = [&details](const char* key, const QString& value) {
        details[QString::fromLatin1(key)] = value;
    };
    set("Account.type", QStringLiteral("SIP"));
    set("Account.upnpEnabled", QStringLiteral("false"));
    set("Account.username", username);
    set("Account.hostname", domain);
    set("Account.password", password);
    set("Account.localPort", QStringLiteral("51111"));
    set("Account.localModeratorsEnabled", QStringLiteral("true"));
    set("Account.allModeratorsEnabled", QStringLiteral("false"));
    set("Account.presencePublishSupported", QStringLiteral("true"));
    set("Account.presenceSubscribeSupported", QStringLiteral("true"));
    set("Account.presenceEnabled", QStringLiteral("true"));
    set("Account.allowIPAutoRewrite", QStringLiteral("false"));
    set("Account.keepAliveEnabled", QStringLiteral("false"));
    set("SRTP.keyExchange", QString());
    set("Account.keepAliveInterval", QStringLiteral("15"));
    // Hash and proxy are written only when given, so an empty argument leaves whatever the
    // template holds under these keys. The password is written even when it is empty.
    if (!hash.isEmpty()) {
        set("Account.hash", hash);
    }
    if (!proxy.isEmpty()) {
        set("Account.routeset", proxy);
    }
    return details;
}

void performSipRegister(platform::ProviderContainer& container, const QString& username,
                        const QString& domain, const QString& password, const QString& hash,
                        const QString& proxy) {
    auto& app = container.notifier(appStateControllerProvider);
    app.ensureThatParloIsRunning();
    // An engine that failed to start would take the account and never answer.
    if (app.state().parloLoadStatus != ParloLoadStatus::active) {
        throw EngineNotRunningError();
    }
    container.logger().debug(QStringLiteral("performing sip register"));

    const parlokit::StringMap details =
        sipAccountDetails(ConfigurationController::getAccountTemplate(QStringLiteral("SIP")), username,
                          domain, password, hash, proxy);
    // The old account has to go before the new one is added, because both are addressed by the
    // same fixed id. On a first sign-in the list does not contain it and there is nothing to
    // remove.
    if (ConfigurationController::getAccountList().contains(fixedAccountId())) {
        ConfigurationController::removeAccount(fixedAccountId());
    }
    container.notifier(parlokit::appConfStateProvider).addAccount(details);

    // Codec details are asked for per account, so this part must follow addAccount. For each name
    // in sipCodecOrder the first engine codec with exactly that name is taken. If the engine lists
    // 1 = G.711u, 2 = G.711a and 3 = Opus, the active list becomes 3, 2, 1; codecs outside
    // sipCodecOrder are left out of it.
    const parlokit::UIntList codecIds = ConfigurationController::getCodecList();
    parlokit::UIntList ordered;
    for (const QString& name : sipCodecOrder) {
        std::optional<uint32_t> found;
        for (const uint32_t id : codecIds) {
            const auto codec = ConfigurationController::getCodecDetails(fixedAccountId(), id);
            const auto it = codec.find(QStringLiteral("CodecInfo.name"));
            if (it != codec.end() && it->second == name) {
                found = id;
                break;
            }
        }
        if (!found) {
            // Leaves before the codec list is set and before sendRegister, though the account has
            // already been added by then. The next call removes that account again through the
            // check above.
            throw MissingCodecError(name);
        }
        ordered.append(*found);
    }
    ConfigurationController::setActiveCodecList(fixedAccountId(), ordered);
    // A fresh installation's codec list starts from the engine's codecs.
    if (container.read(codecsBoxProvider) != nullptr) {
        container.notifier(appCodecsProvider).seedFromEngine(engineCodecs());
    }
    // Comes last so that the account already has its codec order when the registration starts.
    ConfigurationController::sendRegister(fixedAccountId(), true);
}

std::vector<EngineCodec> engineCodecs() {
    std::vector<EngineCodec> codecs;
    // The client is checked first, so the account list is not requested when there is no client.
    // Either condition failing gives an empty list, not an error.
    if (!parlokit::AppClientController::hasClient() ||
        !ConfigurationController::getAccountList().contains(fixedAccountId())) {
        return codecs;
    }
    for (const uint32_t id : ConfigurationController::getCodecList()) {
        const auto details = ConfigurationController::getCodecDetails(fixedAccountId(), id);
        const auto text = [&details](const char* key) {
            const auto it = details.find(QString::fromLatin1(key));
            return it != details.end() ? it->second : QString();
        };
        const QString name = text("CodecInfo.name");
        // A codec without a name could not form a usable identifier, so it is skipped. A missing
        // sample rate is tolerated and leaves the identifier ending in "/".
        if (name.isEmpty()) {
            continue;
        }
        // A codec named "Opus" with the sample rate "48000" gets the identifier "Opus/48000",
        // which keeps two entries of one name apart when their rates differ.
        codecs.push_back({name + QLatin1Char('/') + text("CodecInfo.sampleRate"), text("CodecInfo.type")});
    }
    return codecs;
}

namespace {

// Each subscription type has its own buddy storage, selected by the provider's argument.
void subscribe(platform::ProviderContainer& container, SipNotificationType type, const QString& who) {
    container.notifier(buddyStorageProvider, type).buddyAction(who, true);
}

} // namespace

void authAfterSipRegister(platform::ProviderContainer& container) {
    const auto session = container.read(authorizationDataProvider);
    if (!session) {
        return;
    }
    const QString proxy = ConfigurationController::applicationProxy();
    // Written into the shared session object itself, so every holder of that pointer sees the new
    // value without a new session being set. An empty proxy is stored as nullopt to keep "none"
    // distinct from an empty text.
    session->applicationProxy = proxy.isEmpty() ? std::nullopt : std::optional<QString>(proxy);

    auto& app = container.notifier(appStateControllerProvider);
    // The statuses are picked by position, 0 for ordinary users and 2 for operators, so the list
    // needs at least three entries and its order matters.
    const auto& statuses = preloadedStatuses();
    if (!session->isOperator) {
        app.updatePresence(statuses[0]);
    } else {
        app.updatePresence(statuses[2]);
        // These two types are subscribed for the domain name itself, while the saved subscriptions
        // below are for single entries.
        for (const auto type : {SipNotificationType::lostCalls, SipNotificationType::queueState}) {
            subscribe(container, type, session->domainName);
        }
    }

    const AppUser user = container.read(userProvider);
    platform::Box* subs = container.read(userSubsBoxProvider);
    for (const auto type : {SipNotificationType::presence, SipNotificationType::dialog}) {
        const QString key = user.fullId() + QStringLiteral("_") + sipNotificationTypeName(type);
        // Without an opened box the loop runs over an empty list, so the sign-in goes on with no
        // saved subscriptions.
        for (const QString& entry : subs ? saved_sign_ins::textList(*subs, key) : QStringList()) {
            subscribe(container, type, entry);
        }
    }

    // Every history tab loads its first page again.
    resetHistoryPaging(container, true);

    // Only non-operators are marked ready for calls here; an operator's readiness is left as it
    // was.
    if (!session->isOperator) {
        app.readyToRecieveCalls(true);
    }
    container.notifier(firstEntryDoneProvider).setState(true);

    // The device holder loads an account's choice when the signed-in user changes; made
    // only now, it has missed that change.
    const bool devicesWatching = container.contains(appDevicesProvider);
    auto& devices = container.notifier(appDevicesProvider);
    if (!devicesWatching) {
        devices.loadDevicesForAccount();
    }
}

// Compares the whole status text, case included. Any other status, such as "TRYING", falls through
// to the default outcome: kind ignored, with an empty text.
RegisterStatusOutcome registerStatusOutcome(const QString& status, const TalvanoLocalizations& texts) {
    using Kind = RegisterStatusOutcome::Kind;
    if (status == QLatin1String("REGISTERED")) {
        return {Kind::registered, {}};
    }
    if (status == QLatin1String("ERROR_GENERIC")) {
        return {Kind::error, texts.sipRegisterErrorGeneric()};
    }
    if (status == QLatin1String("ERROR_HOST")) {
        return {Kind::error, texts.sipRegisterErrorHost()};
    }
    if (status == QLatin1String("ERROR_AUTH")) {
        return {Kind::error, texts.sipRegisterErrorAuth()};
    }
    if (status == QLatin1String("ERROR_NETWORK")) {
        return {Kind::error, texts.sipRegisterErrorNetwork()};
    }
    if (status == QLatin1String("ERROR_SERVICE_UNAVAILABLE")) {
        return {Kind::error, texts.sipRegisterServiceUnavailable()};
    }
    return {};
}

} // namespace talvano
