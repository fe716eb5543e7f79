#pragma once

#include <QStringList>

namespace parlokit {

// The engine's account ids, in the engine's order.
struct AppConfState {
    QStringList sipAccounts;

    bool operator==(const AppConfState&) const = default;
};

} // namespace parlokit
