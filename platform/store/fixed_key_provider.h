#pragma once

#include "platform/store/store_key_provider.h"

namespace platform {

// Hands out a key it was given; for tests and for callers that hold the key already.
class FixedKeyProvider final : public StoreKeyProvider {
public:
    explicit FixedKeyProvider(QByteArray key) : _key(std::move(key)) {}

    QCoro::Task<std::optional<QByteArray>> key() override { co_return _key; }

private:
    QByteArray _key;
};

} // namespace platform
