#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "talvano/models/token_control.h"

#include <QString>

#include <optional>

namespace talvano {

// Keeps the session's tokens: the PBX tokens follow the session record, the
// authentication-service token follows its token answer.
class TokenNotifier : public platform::StateNotifier<TokenControl> {
public:
    explicit TokenNotifier(platform::Ref& ref);

    void setVatsTokens(std::optional<QString> token, std::optional<QString> refreshToken);
    void setZendraTokens(std::optional<QString> token);
};

inline const platform::NotifierProvider<TokenNotifier> tokenProvider{
    "tokenProvider", [](platform::Ref& ref) { return std::make_unique<TokenNotifier>(ref); }};

} // namespace talvano

PLATFORM_STATE_EXTERN(talvano::TokenControl);
