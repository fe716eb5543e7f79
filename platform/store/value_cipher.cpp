/*
 * Seals single values with AES-256-GCM and opens them again. seal lays out the whole result in one
 * buffer and lets the library write into it; open cuts the same layout apart and gives nothing
 * when a check fails. Each call makes a context of its own, and the key stays unchanged from
 * constructor to destructor.
 */
#include "platform/store/value_cipher.h"

#include "platform/store/crypto_library.h"
#include "platform/store/random_bytes.h"
#include "platform/store/store_error.h"

#include <cstring>
#include <memory>

namespace platform {

namespace {
constexpr char version = 1;
constexpr int nonceSize = 12;
constexpr int tagSize = 16;

struct ContextFree {
    const CryptoLibrary* crypto;
    void operator()(EVP_CIPHER_CTX* context) const { crypto->cipherContextFree(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

// Without the library the context is null, and the first test in seal and open stops there, before
// the library is used.
Context newContext(const CryptoLibrary* crypto) {
    return crypto ? Context(crypto->cipherContextNew(), ContextFree{crypto})
                  : Context(nullptr, ContextFree{});
}

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}
unsigned char* bytes(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}
} // namespace

ValueCipher::ValueCipher(const QByteArray& key) : _key(key) {
    if (_key.size() != keySize) {
        explicit_bzero(_key.data(), static_cast<size_t>(_key.size()));
        throw StoreError(QStringLiteral("The encryption key must be 32 bytes."));
    }
    // Takes a buffer of its own now, so the destructor wipes the bytes the cipher used and not a
    // fresh copy that data() would make of a shared array.
    _key.detach();
}

ValueCipher::~ValueCipher() {
    explicit_bzero(_key.data(), static_cast<size_t>(_key.size()));
}

// GCM output is as long as its input: 5 bytes give 1 + 12 + 5 + 16 = 34, with the cipher text at
// 13 and the tag at 18.
QByteArray ValueCipher::seal(const QByteArray& plain, const QByteArray& associatedData) const {
    QByteArray out(1 + nonceSize + plain.size() + tagSize, Qt::Uninitialized);
    out[0] = version;
    unsigned char* nonce = bytes(out) + 1;
    // A repeated nonce under one key breaks GCM, so there is no fallback.
    if (!fillRandomBytes(nonce, nonceSize)) {
        throw StoreError(QStringLiteral("No random bytes for the nonce."));
    }
    const CryptoLibrary* crypto = CryptoLibrary::get();
    Context context = newContext(crypto);
    int length = 0;
    unsigned char* cipherText = nonce + nonceSize;
    // The order is fixed: associated data first, with a null output, then the text, then the final
    // step, after which the tag can be read. The second update overwrites length, so it counts the
    // text alone.
    if (!context ||
        crypto->encryptInit(context.get(), crypto->aes256Gcm(), nullptr, bytes(_key), nonce) != 1 ||
        crypto->encryptUpdate(context.get(), nullptr, &length, bytes(associatedData),
                              static_cast<int>(associatedData.size())) != 1 ||
        crypto->encryptUpdate(context.get(), cipherText, &length, bytes(plain),
                              static_cast<int>(plain.size())) != 1 ||
        crypto->encryptFinal(context.get(), cipherText + length, &length) != 1 ||
        crypto->cipherContextControl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize,
                                     cipherText + plain.size()) != 1) {
        throw StoreError(QStringLiteral("The value could not be encrypted."));
    }
    return out;
}

std::optional<QByteArray> ValueCipher::open(const QByteArray& sealed,
                                            const QByteArray& associatedData) const {
    // The size is tested first so that the version byte exists and the subtraction below cannot go
    // negative; an empty value seals to 29 bytes, the least accepted.
    if (sealed.size() < 1 + nonceSize + tagSize || sealed[0] != version) {
        return std::nullopt;
    }
    const unsigned char* nonce = bytes(sealed) + 1;
    const auto cipherSize = sealed.size() - 1 - nonceSize - tagSize;
    const unsigned char* cipherText = nonce + nonceSize;
    QByteArray tag = sealed.right(tagSize);
    QByteArray plain(cipherSize, Qt::Uninitialized);
    const CryptoLibrary* crypto = CryptoLibrary::get();
    Context context = newContext(crypto);
    int length = 0;
    if (!context ||
        crypto->decryptInit(context.get(), crypto->aes256Gcm(), nullptr, bytes(_key), nonce) != 1 ||
        crypto->decryptUpdate(context.get(), nullptr, &length, bytes(associatedData),
                              static_cast<int>(associatedData.size())) != 1 ||
        crypto->decryptUpdate(context.get(), bytes(plain), &length, cipherText,
                              static_cast<int>(cipherSize)) != 1 ||
        crypto->cipherContextControl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, bytes(tag)) != 1 ||
        crypto->decryptFinal(context.get(), bytes(plain) + length, &length) != 1) {
        // The tag is checked only in the final step, so plain may already hold unverified text; it
        // is wiped and not returned.
        explicit_bzero(plain.data(), static_cast<size_t>(plain.size()));
        return std::nullopt;
    }
    return plain;
}

} // namespace platform
