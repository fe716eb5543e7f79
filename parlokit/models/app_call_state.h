#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace parlokit {

// The application-wide call sets. The lists are sets in insertion order: an id appears once.
struct AppCallState {
    // Every call id a state change named; never shrinks.
    QStringList calls;
    std::optional<QString> conferenceId;
    // Calls whose last state text was not terminal.
    QStringList activeCalls;
    // Calls whose last state text was "INCOMING".
    QStringList incomingCalls;

    bool operator==(const AppCallState&) const = default;

    // "OVER", "FAILURE", "BUSY", "PEER_BUSY", "HANGUP".
    static bool isTerminal(const QString& stateText);
};

} // namespace parlokit
