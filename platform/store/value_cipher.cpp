#include "platform/store/value_cipher.h"

#include "platform/store/random_bytes.h"
#include "platform/store/store_error.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

namespace platform {

namespace {
constexpr char version = 1;
constexpr int nonceSize = 12;
constexpr int tagSize = 16;

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

const unsigned char* bytes(const QByteArray& data) {
    return reinterpret_cast<const unsigned char*>(data.constData());
}
unsigned char* bytes(QByteArray& data) {
    return reinterpret_cast<unsigned char*>(data.data());
}
} // namespace

ValueCipher::ValueCipher(const QByteArray& key) : _key(key) {
    if (_key.size() != keySize) {
        OPENSSL_cleanse(_key.data(), static_cast<size_t>(_key.size()));
        throw StoreError(QStringLiteral("The encryption key must be 32 bytes."));
    }
    _key.detach();
}

ValueCipher::~ValueCipher() {
    OPENSSL_cleanse(_key.data(), static_cast<size_t>(_key.size()));
}

QByteArray ValueCipher::seal(const QByteArray& plain, const QByteArray& associatedData) const {
    QByteArray out(1 + nonceSize + plain.size() + tagSize, Qt::Uninitialized);
    out[0] = version;
    unsigned char* nonce = bytes(out) + 1;
    if (!fillRandomBytes(nonce, nonceSize)) {
        throw StoreError(QStringLiteral("No random bytes for the nonce."));
    }
    Context context(EVP_CIPHER_CTX_new());
    int length = 0;
    unsigned char* cipherText = nonce + nonceSize;
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(_key), nonce) != 1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(associatedData),
                          static_cast<int>(associatedData.size())) != 1 ||
        EVP_EncryptUpdate(context.get(), cipherText, &length, bytes(plain), static_cast<int>(plain.size())) !=
            1 ||
        EVP_EncryptFinal_ex(context.get(), cipherText + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, cipherText + plain.size()) != 1) {
        throw StoreError(QStringLiteral("The value could not be encrypted."));
    }
    return out;
}

std::optional<QByteArray> ValueCipher::open(const QByteArray& sealed,
                                            const QByteArray& associatedData) const {
    if (sealed.size() < 1 + nonceSize + tagSize || sealed[0] != version) {
        return std::nullopt;
    }
    const unsigned char* nonce = bytes(sealed) + 1;
    const auto cipherSize = sealed.size() - 1 - nonceSize - tagSize;
    const unsigned char* cipherText = nonce + nonceSize;
    QByteArray tag = sealed.right(tagSize);
    QByteArray plain(cipherSize, Qt::Uninitialized);
    Context context(EVP_CIPHER_CTX_new());
    int length = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(_key), nonce) != 1 ||
        EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(associatedData),
                          static_cast<int>(associatedData.size())) != 1 ||
        EVP_DecryptUpdate(context.get(), bytes(plain), &length, cipherText, static_cast<int>(cipherSize)) !=
            1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, bytes(tag)) != 1 ||
        EVP_DecryptFinal_ex(context.get(), bytes(plain) + length, &length) != 1) {
        OPENSSL_cleanse(plain.data(), static_cast<size_t>(plain.size()));
        return std::nullopt;
    }
    return plain;
}

} // namespace platform
