#include "platform/store/crypto_library.h"

#include <openssl/opensslv.h>

#include <dlfcn.h>
#include <string>

namespace platform {

namespace {

template <typename Function> bool bind(void* handle, const char* name, Function& entry) {
    entry = reinterpret_cast<Function>(dlsym(handle, name));
    return entry != nullptr;
}

const CryptoLibrary* load() {
    // The library of the major version the store was built against.
    const std::string name = "libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR);
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        return nullptr;
    }
    static CryptoLibrary library;
    const bool bound = bind(handle, "EVP_CIPHER_CTX_new", library.cipherContextNew) &&
                       bind(handle, "EVP_CIPHER_CTX_free", library.cipherContextFree) &&
                       bind(handle, "EVP_CIPHER_CTX_ctrl", library.cipherContextControl) &&
                       bind(handle, "EVP_aes_256_gcm", library.aes256Gcm) &&
                       bind(handle, "EVP_EncryptInit_ex", library.encryptInit) &&
                       bind(handle, "EVP_EncryptUpdate", library.encryptUpdate) &&
                       bind(handle, "EVP_EncryptFinal_ex", library.encryptFinal) &&
                       bind(handle, "EVP_DecryptInit_ex", library.decryptInit) &&
                       bind(handle, "EVP_DecryptUpdate", library.decryptUpdate) &&
                       bind(handle, "EVP_DecryptFinal_ex", library.decryptFinal);
    return bound ? &library : nullptr;
}

} // namespace

const CryptoLibrary* CryptoLibrary::get() {
    static const CryptoLibrary* const library = load();
    return library;
}

} // namespace platform
