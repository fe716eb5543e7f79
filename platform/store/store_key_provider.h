#pragma once

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <optional>

namespace platform {

// Source of the 32-byte per-installation key of the encrypted box.
class StoreKeyProvider {
public:
    virtual ~StoreKeyProvider() = default;

    // The key, or nothing when this provider cannot give one (the reason is logged).
    virtual QCoro::Task<std::optional<QByteArray>> key() = 0;
};

} // namespace platform
