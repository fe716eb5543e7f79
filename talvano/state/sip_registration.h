#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "parlokit/bindings/native_types.h"
#include "platform/state/state.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/models/engine_codec.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace talvano {

// The codecs of the account, in the order the engine is to prefer them.
inline const QStringList sipCodecOrder{QStringLiteral("Opus"), QStringLiteral("G.711a"),
                                       QStringLiteral("G.711u")};

// A codec of sipCodecOrder that the engine does not offer: the account is not registered.
class MissingCodecError : public std::runtime_error {
public:
    explicit MissingCodecError(const QString& codec)
        : std::runtime_error("the engine offers no codec " + codec.toStdString()), codec(codec) {}
    QString codec;
};

// The SIP engine did not start (or stopped): there is nothing to register with.
class EngineNotRunningError : public std::runtime_error {
public:
    EngineNotRunningError() : std::runtime_error("the SIP engine is not running") {}
};

// The engine's account template for "SIP" filled with the user's account.
parlokit::StringMap sipAccountDetails(parlokit::StringMap accountTemplate, const QString& username,
                                      const QString& domain, const QString& password, const QString& hash,
                                      const QString& proxy);

// Replaces the application's engine account with the user's and sends REGISTER; the outcome
// arrives on the registration status stream. Starts the engine first when needed. Throws
// EngineNotRunningError when it does not run, MissingCodecError (nothing registered) or what
// the engine's calls throw.
void performSipRegister(platform::ProviderContainer& container, const QString& username,
                        const QString& domain, const QString& password, const QString& hash,
                        const QString& proxy);

// The first steps once the account is registered: the session's application proxy, the
// user's presence, the domain's operator subscriptions, the saved subscriptions, readiness
// for calls, the first sign-in of the process done, and the account's devices. Does
// nothing without a session.
void authAfterSipRegister(platform::ProviderContainer& container);

// The engine's codecs in its order (identifier: name "/" sample rate), as the codec list is
// seeded and reset from them; empty while the engine has no account to describe them.
std::vector<EngineCodec> engineCodecs();

// What a registration status means to the sign-in.
struct RegisterStatusOutcome {
    enum class Kind { registered, error, ignored };
    Kind kind = Kind::ignored;
    QString alertText; // for an error
};
RegisterStatusOutcome registerStatusOutcome(const QString& status, const TalvanoLocalizations& texts);

} // namespace talvano
