/*
 * Mirrors the tokens of two sources into one TokenControl. The constructor listens to the session
 * and to the authentication answer, and each listener goes through a setter that replaces only its
 * own fields. Both listeners also fire at once, so the state is filled during construction if the
 * values already exist.
 */
#include "talvano/state/token_notifier.h"

#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/zendra_auth_provider.h"

namespace talvano {

TokenNotifier::TokenNotifier(platform::Ref& ref) : StateNotifier(TokenControl{}) {
    ref.listen(authorizationDataProvider,
               [this](const std::shared_ptr<AuthorizationData>& session) {
                   // Signing out clears all three tokens; a new session replaces only the PBX
                   // pair.
                   if (!session) {
                       setVatsTokens(std::nullopt, std::nullopt);
                       setZendraTokens(std::nullopt);
                   } else {
                       setVatsTokens(session->token, session->refreshToken);
                   }
               },
               {.fireImmediately = true});
    // Reading it starts the token request when its conditions hold.
    ref.listen(zendraAuthProvider,
               [this](const ZendraAuthValue& value) {
                   // Loading, failure and an empty answer are passed over, so the token held so
                   // far stays.
                   if (const auto* answer = value.valueOrNull(); answer && *answer) {
                       setZendraTokens((*answer)->accessToken);
                   }
               },
               {.fireImmediately = true});
}

void TokenNotifier::setVatsTokens(std::optional<QString> token, std::optional<QString> refreshToken) {
    auto next = state();
    next.vatsApiToken = std::move(token);
    next.vatsApiRefreshToken = std::move(refreshToken);
    setState(std::move(next));
}

void TokenNotifier::setZendraTokens(std::optional<QString> token) {
    auto next = state();
    next.zendraToken = std::move(token);
    setState(std::move(next));
}

} // namespace talvano
