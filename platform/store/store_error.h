#pragma once

#include <QString>

#include <stdexcept>

namespace platform {

// Failure of the key/value store: unreadable bytes, a value it cannot write, a box it cannot open.
// The text never carries key material or stored values.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromStdString(what()); }
};

} // namespace platform
