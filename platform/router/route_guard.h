#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace platform {

// One navigation as a guard sees it; `from` is empty for the first one.
struct Navigation {
    QString from;
    QString to;
};

// What a guard lets a navigation do.
class GuardDecision {
public:
    enum class Kind { proceed, stay, redirect };

    static GuardDecision proceed() { return GuardDecision(Kind::proceed, {}); }
    // The router keeps showing what it shows.
    static GuardDecision stay() { return GuardDecision(Kind::stay, {}); }
    // The navigation goes to `path` instead; that path's guard runs too.
    static GuardDecision redirectTo(QString path) { return GuardDecision(Kind::redirect, std::move(path)); }

    Kind kind() const { return _kind; }
    const QString& redirectPath() const { return _redirectPath; }

private:
    GuardDecision(Kind kind, QString path) : _kind(kind), _redirectPath(std::move(path)) {}
    Kind _kind;
    QString _redirectPath;
};

// Runs on every navigation into any route of its group, including moves inside the group.
using RouteGuard = std::function<GuardDecision(const Navigation&)>;

} // namespace platform
