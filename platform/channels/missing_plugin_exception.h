#pragma once

#include <QString>

#include <stdexcept>

namespace platform {

// Raised for a call that no plug-in answers: nobody serves the channel, or the
// plug-in answered "not implemented". A method handler may throw it to answer
// "not implemented".
class MissingPluginException : public std::runtime_error {
public:
    explicit MissingPluginException(const QString& message);
    MissingPluginException(const QString& method, const QString& channel);
};

} // namespace platform
