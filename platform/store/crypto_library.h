#pragma once

#include <openssl/evp.h>

namespace platform {

// The entry points of OpenSSL's libcrypto that the store's cipher uses, bound by name when the
// first value is sealed or opened: a start whose encrypted box holds nothing yet maps no OpenSSL.
struct CryptoLibrary {
    decltype(&::EVP_CIPHER_CTX_new) cipherContextNew = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) cipherContextFree = nullptr;
    decltype(&::EVP_CIPHER_CTX_ctrl) cipherContextControl = nullptr;
    decltype(&::EVP_aes_256_gcm) aes256Gcm = nullptr;
    decltype(&::EVP_EncryptInit_ex) encryptInit = nullptr;
    decltype(&::EVP_EncryptUpdate) encryptUpdate = nullptr;
    decltype(&::EVP_EncryptFinal_ex) encryptFinal = nullptr;
    decltype(&::EVP_DecryptInit_ex) decryptInit = nullptr;
    decltype(&::EVP_DecryptUpdate) decryptUpdate = nullptr;
    decltype(&::EVP_DecryptFinal_ex) decryptFinal = nullptr;

    // Opened once, never closed; nothing when the library or one of its entry points is missing.
    static const CryptoLibrary* get();
};

} // namespace platform
