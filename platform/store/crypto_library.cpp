/*
 * Loads OpenSSL's libcrypto while the program runs and fills one shared table of function pointers
 * with its AES-256-GCM calls. Callers go through get() and must check the result for null before
 * they use a pointer from the table.
 */
#include "platform/store/crypto_library.h"

#include "platform/async/lazy_library.h"

#include <openssl/opensslv.h>

#include <string>

namespace platform {

const CryptoLibrary* CryptoLibrary::get() {
    // The library of the major version the store was built against.
    static const std::string name = "libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR);
    // A static local is set up once, even with several threads calling. A failed load is kept as
    // well, so later calls return null without another try.
    static const CryptoLibrary* const library =
        openLazyLibrary<CryptoLibrary>(name.c_str(), [](void* handle, CryptoLibrary& l) {
            // The chain stops at the first missing symbol and reports failure for the whole table.
            return bindSymbol(handle, "EVP_CIPHER_CTX_new", l.cipherContextNew) &&
                   bindSymbol(handle, "EVP_CIPHER_CTX_free", l.cipherContextFree) &&
                   bindSymbol(handle, "EVP_CIPHER_CTX_ctrl", l.cipherContextControl) &&
                   bindSymbol(handle, "EVP_aes_256_gcm", l.aes256Gcm) &&
                   bindSymbol(handle, "EVP_EncryptInit_ex", l.encryptInit) &&
                   bindSymbol(handle, "EVP_EncryptUpdate", l.encryptUpdate) &&
                   bindSymbol(handle, "EVP_EncryptFinal_ex", l.encryptFinal) &&
                   bindSymbol(handle, "EVP_DecryptInit_ex", l.decryptInit) &&
                   bindSymbol(handle, "EVP_DecryptUpdate", l.decryptUpdate) &&
                   bindSymbol(handle, "EVP_DecryptFinal_ex", l.decryptFinal);
        });
    return library;
}

} // namespace platform
