/*
 * Loads one PEM certificate from a file and returns it only when all checks pass. They run from
 * the file name through size and count to the validity dates, and the first that fails throws
 * ExtraCaError. Apart from the empty name, failures go through refuse(), which puts the path into
 * the text.
 */
#include "platform/rest/extra_ca.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

[[noreturn]] void refuse(const QString& path, const QString& why) {
    throw ExtraCaError(QStringLiteral("the CA file %1 %2").arg(path, why).toStdString());
}

} // namespace

QSslCertificate readExtraCaFile(const QString& path) {
    if (path.isEmpty()) {
        throw ExtraCaError("the CA file name is empty");
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        refuse(path, QStringLiteral("does not exist"));
    }
    if (!info.isFile()) {
        refuse(path, QStringLiteral("is not a file"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        refuse(path, QStringLiteral("cannot be read: ") + file.errorString());
    }
    // A CA certificate is a few kilobytes; a huge file is not one.
    constexpr qint64 maxSize = 1024 * 1024;
    // Asking for one byte more than the limit tells a file of exactly 1048576 bytes, which passes,
    // from a larger one without loading the rest.
    const QByteArray pem = file.read(maxSize + 1);
    if (pem.size() > maxSize) {
        refuse(path, QStringLiteral("is too large for a certificate"));
    }
    const QList<QSslCertificate> found = QSslCertificate::fromData(pem, QSsl::Pem);
    if (found.isEmpty()) {
        refuse(path, QStringLiteral("holds no PEM certificate"));
    }
    if (found.size() > 1) {
        refuse(path, QStringLiteral("holds more than one certificate"));
    }
    const QSslCertificate& ca = found.front();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A null certificate is refused before its dates are read; both end points of the validity
    // period still count as valid.
    if (ca.isNull() || now < ca.effectiveDate() || now > ca.expiryDate()) {
        refuse(path, QStringLiteral("holds a certificate that is not valid now"));
    }
    return ca;
}

} // namespace platform
