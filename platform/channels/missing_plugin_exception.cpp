/*
 * Builds the exception's text from Qt strings.
 */
#include "platform/channels/missing_plugin_exception.h"

namespace platform {

MissingPluginException::MissingPluginException(const QString& message)
    : std::runtime_error(message.toStdString()) {}

// The two-argument arg() fills both places in one pass, so a "%2" inside a method name stays
// literal.
MissingPluginException::MissingPluginException(const QString& method, const QString& channel)
    : std::runtime_error(QStringLiteral("No implementation found for method %1 on channel %2")
                             .arg(method, channel)
                             .toStdString()) {}

} // namespace platform
