#pragma once

#include <QSslCertificate>
#include <QString>

#include <stdexcept>

namespace platform {

// A certificate authority file that cannot be used; the text names the file and why.
class ExtraCaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the one PEM certificate of a certificate authority that a client trusts
// besides the system's (RestClient's extra CA). Throws ExtraCaError when the file
// is missing, unreadable, holds no certificate or more than one, or the certificate
// is not valid now.
QSslCertificate readExtraCaFile(const QString& path);

} // namespace platform
