/*
 * Converts Qt certificates to OpenSSL's form and verifies the server's chain against a store that
 * holds one authority only. The purpose and the expected name are set on the context before the
 * single verification call, so one result covers path, dates, use and name. A failure at any step
 * gives false.
 */
#include "host/plugins/webpane/engine/authority_chain_check.h"

#include <QHostAddress>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace host {

namespace {

struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr toX509(const QSslCertificate& certificate) {
    const QByteArray der = certificate.toDer();
    const auto* data = reinterpret_cast<const unsigned char*>(der.constData());
    // d2i_X509 moves the pointer it is given, hence the local `data`; bytes it cannot parse give
    // null.
    return X509Ptr(d2i_X509(nullptr, &data, der.size()));
}

} // namespace

bool chainLeadsToAuthority(const QList<QSslCertificate>& chain, const QSslCertificate& authority,
                           const QString& host) {
    // An empty host must stop here: OpenSSL takes an empty name as no name check at all.
    if (chain.isEmpty() || authority.isNull() || host.isEmpty()) {
        return false;
    }
    const X509Ptr root = toX509(authority);
    const X509Ptr leaf = toX509(chain.front());
    if (!root || !leaf) {
        return false;
    }
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> untrusted(
        sk_X509_new_null(), [](STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); });
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(),
                                                                            &X509_STORE_CTX_free);
    if (!store || !untrusted || !context || X509_STORE_add_cert(store.get(), root.get()) != 1) {
        return false;
    }
    // What the server sent along may help build the path, but is trusted for nothing.
    for (qsizetype i = 1; i < chain.size(); ++i) {
        X509Ptr cert = toX509(chain[i]);
        // The stack owns a certificate only after a successful push, so until then X509Ptr frees
        // it. A chain of three pushes entries 1 and 2; the leaf goes to the context separately.
        if (!cert || sk_X509_push(untrusted.get(), cert.get()) <= 0) {
            return false;
        }
        (void)cert.release();
    }
    if (X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1) {
        return false;
    }
    if (X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER) != 1) {
        return false;
    }
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    const QByteArray name = host.toUtf8();
    // Addresses and host names are matched against different certificate entries, so each needs
    // its own setter.
    const bool isAddress = QHostAddress(host).protocol() != QAbstractSocket::UnknownNetworkLayerProtocol;
    const bool named = isAddress ? X509_VERIFY_PARAM_set1_ip_asc(param, name.constData()) == 1
                                 : X509_VERIFY_PARAM_set1_host(param, name.constData(), name.size()) == 1;
    // Verification runs only once the name is set; a result of 0 or below counts as refusal.
    return named && X509_verify_cert(context.get()) == 1;
}

} // namespace host
