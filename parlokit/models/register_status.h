#pragma once

#include <QString>

namespace parlokit {

// A registration state text exactly as the engine reported it ("REGISTERED", "ERROR_AUTH", ...).
struct RegisterStatus {
    QString state;

    bool operator==(const RegisterStatus&) const = default;
};

} // namespace parlokit
