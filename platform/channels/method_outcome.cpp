/*
 * Builds and reads the three-way result of a method call. Each factory starts from a default
 * outcome, already a null success, and assigns the alternative it needs to the one variant member.
 * The accessors return references into that variant, which must not outlive the outcome.
 */
#include "platform/channels/method_outcome.h"

#include <stdexcept>
#include <utility>

namespace platform {

MethodOutcome MethodOutcome::success(nlohmann::ordered_json value) {
    MethodOutcome outcome;
    outcome._outcome = std::move(value);
    return outcome;
}

MethodOutcome MethodOutcome::error(PlatformError error) {
    MethodOutcome outcome;
    outcome._outcome = std::move(error);
    return outcome;
}

MethodOutcome MethodOutcome::error(QString code, QString message, nlohmann::ordered_json details) {
    return error(PlatformError{std::move(code), std::move(message), std::move(details)});
}

MethodOutcome MethodOutcome::notImplemented() {
    MethodOutcome outcome;
    outcome._outcome = NotImplemented{};
    return outcome;
}

const nlohmann::ordered_json& MethodOutcome::value() const {
    // The check is on the kind held, so a success carrying JSON null returns that null and does
    // not throw.
    if (const auto* value = std::get_if<nlohmann::ordered_json>(&_outcome)) {
        return *value;
    }
    throw std::logic_error("method outcome holds no value");
}

const PlatformError& MethodOutcome::platformError() const {
    if (const auto* error = std::get_if<PlatformError>(&_outcome)) {
        return *error;
    }
    throw std::logic_error("method outcome holds no platform error");
}

} // namespace platform
