#pragma once

#include "platform/log/logger.h"
#include "platform/store/key_file_provider.h"
#include "platform/store/store_key_provider.h"

#include <QString>

#include <chrono>

namespace platform {

// The key from the desktop keyring (service, entry name), else from the key file.
// - an entry of 32 bytes in the keyring is the key;
// - no entry: an existing key file wins (it holds the key of earlier starts without a keyring);
//   otherwise a new key is written to the keyring, or to the key file when the keyring refuses;
// - any other keyring answer, or none within `wait`, means there is no keyring: the key file.
// Jobs run asynchronously and are never given an insecure fallback.
class KeychainKeyProvider final : public StoreKeyProvider {
public:
    KeychainKeyProvider(QString service, QString entry, KeyFileProvider& keyFile, Logger& log,
                        std::chrono::milliseconds wait = std::chrono::seconds(5));

    QCoro::Task<std::optional<QByteArray>> key() override;

private:
    enum class Answer { found, notFound, unavailable };
    struct ReadResult {
        Answer answer = Answer::unavailable;
        QByteArray data;
    };

    QCoro::Task<ReadResult> readEntry();
    QCoro::Task<bool> writeEntry(QByteArray key);

    QString _service;
    QString _entry;
    KeyFileProvider& _keyFile;
    Logger& _log;
    std::chrono::milliseconds _wait;
};

} // namespace platform
