#pragma once

#include <QByteArray>

#include <optional>

namespace platform {

// AES-256-GCM over one stored value. Sealed form: version byte 1, 12-byte random nonce, cipher
// text, 16-byte tag. The associated data binds the value to its box and key, so a value moved to
// another key or box does not open.
class ValueCipher {
public:
    static constexpr int keySize = 32;

    // Throws StoreError when the key is not 32 bytes. The key is wiped when the cipher goes.
    explicit ValueCipher(const QByteArray& key);
    ~ValueCipher();
    ValueCipher(const ValueCipher&) = delete;
    ValueCipher& operator=(const ValueCipher&) = delete;

    // Throws StoreError when the random source or the cipher fails.
    QByteArray seal(const QByteArray& plain, const QByteArray& associatedData) const;
    // Nothing when the bytes were not sealed with this key and associated data.
    std::optional<QByteArray> open(const QByteArray& sealed, const QByteArray& associatedData) const;

private:
    QByteArray _key;
};

} // namespace platform
