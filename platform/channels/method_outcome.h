#pragma once

#include "platform/channels/platform_error.h"
#include "platform/json/json_instances.h"

#include <variant>

namespace platform {

// What a method call comes back with: a value, a plug-in's error, or "not
// implemented". Values are the standard codec's data as JSON: null, bool,
// 64-bit integer, double (5 and 5.0 stay apart), UTF-8 text, bytes (a JSON
// binary value), list and map with text keys.
class MethodOutcome {
public:
    // A success without a value (null).
    MethodOutcome() = default;

    static MethodOutcome success(nlohmann::ordered_json value = nullptr);
    static MethodOutcome error(PlatformError error);
    static MethodOutcome error(QString code, QString message = {}, nlohmann::ordered_json details = nullptr);
    static MethodOutcome notImplemented();

    bool isSuccess() const noexcept { return std::holds_alternative<nlohmann::ordered_json>(_outcome); }
    bool isError() const noexcept { return std::holds_alternative<PlatformError>(_outcome); }
    bool isNotImplemented() const noexcept { return std::holds_alternative<NotImplemented>(_outcome); }

    // Each throws std::logic_error when the outcome is of another kind.
    const nlohmann::ordered_json& value() const;
    const PlatformError& platformError() const;

    bool operator==(const MethodOutcome&) const = default;

private:
    struct NotImplemented {
        bool operator==(const NotImplemented&) const = default;
    };

    std::variant<nlohmann::ordered_json, PlatformError, NotImplemented> _outcome;
};

} // namespace platform
