#pragma once

#include "platform/log/logger.h"
#include "platform/store/store_key_provider.h"

#include <QString>

namespace platform {

// Keeps the key in a file of its own (mode 0600, folder created 0700), made with 32 random bytes
// when it does not exist. The file must lie outside the store folder, so that a copy of the store
// alone does not carry its key.
class KeyFileProvider final : public StoreKeyProvider {
public:
    KeyFileProvider(QString path, Logger& log, QString storeFolder = {});

    QCoro::Task<std::optional<QByteArray>> key() override { co_return load(); }

    // Synchronous form of key(): reads the file, or creates it.
    std::optional<QByteArray> load();
    bool exists() const;
    // Reads the file only; nothing when it is missing or not a key.
    std::optional<QByteArray> read();
    // Writes this key when there is no file yet; false when the file exists or cannot be written.
    bool create(const QByteArray& key);
    QString path() const { return _path; }

private:
    QString _path;
    Logger& _log;
    QString _storeFolder;
};

} // namespace platform
