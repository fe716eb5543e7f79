/*
 * Gets the store's key from the desktop keyring and falls back to the key file. Each keyring
 * access is a QtKeychain job awaited through runJob() with a time limit, so a silent keyring
 * delays a start but cannot block it for good. key() reads the entry first and makes a new key
 * only when the keyring has answered that there is none and no key file exists.
 */
#include "platform/store/keychain_key_provider.h"

#include "platform/store/random_bytes.h"
#include "platform/store/value_cipher.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <cstring>
#include <memory>

namespace platform {

namespace {

struct JobOutcome {
    QKeychain::Error error = QKeychain::OtherError;
    QString message;
    QByteArray data;
};

// Starts the job and waits at most `wait` for it. A job that answers inside start() is caught too.
// A job that is still running when the wait ends deletes itself when it finishes.
QCoro::Task<std::optional<JobOutcome>> runJob(QKeychain::Job* job, std::chrono::milliseconds wait) {
    // Shared with the finished handler, because a job that outlasts the wait still writes its
    // outcome after this coroutine has ended.
    auto outcome = std::make_shared<std::optional<JobOutcome>>();
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job* finished) {
        JobOutcome result{finished->error(), finished->errorString(), {}};
        // Only a read job carries data; for a write job the data stays empty.
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished)) {
            result.data = read->binaryData();
        }
        *outcome = std::move(result);
    });
    job->start();
    // Waiting for a signal that was already emitted inside start() would last until the time
    // limit.
    if (!outcome->has_value()) {
        co_await qCoro(job, &QKeychain::Job::finished, wait);
    }
    // Still empty when the wait ran out, which callers treat as no answer.
    co_return *outcome;
}

} // namespace

KeychainKeyProvider::KeychainKeyProvider(QString service, QString entry, KeyFileProvider& keyFile,
                                         Logger& log, std::chrono::milliseconds wait)
    : _service(std::move(service)), _entry(std::move(entry)), _keyFile(keyFile), _log(log), _wait(wait) {}

QCoro::Task<KeychainKeyProvider::ReadResult> KeychainKeyProvider::readEntry() {
    auto* job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(_entry);
    const auto outcome = co_await runJob(job, _wait);
    if (!outcome) {
        _log.warning(QStringLiteral("store: the keyring did not answer in time"));
        co_return ReadResult{};
    }
    if (outcome->error == QKeychain::NoError) {
        co_return ReadResult{Answer::found, outcome->data};
    }
    // Kept apart from other errors, because only this answer allows key() to make a new keyring
    // entry.
    if (outcome->error == QKeychain::EntryNotFound) {
        co_return ReadResult{Answer::notFound, {}};
    }
    _log.info(QStringLiteral("store: no keyring (%1)").arg(outcome->message));
    co_return ReadResult{};
}

QCoro::Task<bool> KeychainKeyProvider::writeEntry(QByteArray key) {
    auto* job = new QKeychain::WritePasswordJob(_service);
    job->setKey(_entry);
    job->setBinaryData(key);
    explicit_bzero(key.data(), static_cast<size_t>(key.size()));
    const auto outcome = co_await runJob(job, _wait);
    if (!outcome) {
        _log.warning(QStringLiteral("store: the keyring did not answer in time"));
        co_return false;
    }
    if (outcome->error != QKeychain::NoError) {
        _log.info(QStringLiteral("store: the keyring refused the key (%1)").arg(outcome->message));
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<QByteArray>> KeychainKeyProvider::key() {
    ReadResult read = co_await readEntry();
    if (read.answer == Answer::found) {
        if (read.data.size() == ValueCipher::keySize) {
            co_return read.data;
        }
        explicit_bzero(read.data.data(), static_cast<size_t>(read.data.size()));
        _log.warning(QStringLiteral("store: the keyring entry is not a key; the key file is used"));
        // The unusable entry is left in the keyring as it is.
        co_return _keyFile.load();
    }
    // An unreachable keyring may still hold a key, so no new one is offered to it here.
    if (read.answer == Answer::unavailable || _keyFile.exists()) {
        co_return _keyFile.load();
    }
    QByteArray key(ValueCipher::keySize, Qt::Uninitialized);
    if (!fillRandomBytes(key.data(), ValueCipher::keySize)) {
        _log.error(QStringLiteral("store: no random bytes for a new key"));
        co_return std::nullopt;
    }
    // Named first (platform/async/await_rules.h).
    auto writing = writeEntry(key);
    if (co_await std::move(writing)) {
        _log.info(QStringLiteral("store: new key kept in the keyring"));
        co_return key;
    }
    // The file gets the same key that was offered to the keyring, so a write that finishes there
    // after the wait still leaves both places in agreement.
    if (_keyFile.create(key)) {
        _log.info(QStringLiteral("store: new key file %1 created").arg(_keyFile.path()));
        co_return key;
    }
    explicit_bzero(key.data(), static_cast<size_t>(key.size()));
    // create() also fails when a file has appeared meanwhile, and load() then returns the key in
    // it.
    co_return _keyFile.load();
}

} // namespace platform
