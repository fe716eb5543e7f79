/*
 * Turns caught exceptions into text and writes them to a log, keeping any exception raised on the
 * way from escaping the logging functions.
 */
#include "platform/async/spawn.h"

#include <QDebug>

namespace platform {

QString exceptionText(const std::exception_ptr& error) {
    if (!error) {
        return QStringLiteral("no error");
    }
    try {
        // An exception_ptr cannot be inspected in place, so it is rethrown for the catch clauses
        // to sort by type.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void logFailure(Logger& logger, const QString& where, const std::exception_ptr& error) noexcept {
    try {
        logger.error(where + QStringLiteral(" failed: ") + exceptionText(error));
    } catch (...) {
        // A failing log must not turn a handled error into a crash.
    }
}

namespace detail {

void logLateFailure(Logger* logger, const std::weak_ptr<const void>& lifetime, const QString& where,
                    const std::exception_ptr& error) noexcept {
    // The raw logger pointer is used only after the lifetime token locks; an expired token sends
    // the message to qWarning().
    if (const auto alive = lifetime.lock()) {
        logFailure(*logger, where, error);
        return;
    }
    try {
        qWarning().noquote() << where + QStringLiteral(" failed after its log closed: ") + exceptionText(error);
    } catch (...) {
    }
}

} // namespace detail

} // namespace platform
