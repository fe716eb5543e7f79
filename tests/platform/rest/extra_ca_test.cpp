/*
 * Checks how an additional CA certificate is read from a file and what it changes: a client given
 * the certificate completes the TLS handshake with the fake server, and one without it fails. The
 * other tests write unusable files into a temporary directory and expect an exception that tells
 * the reason.
 */
#include "rest_test_support.h"

#include "platform/rest/extra_ca.h"
#include "platform/rest/rest_error.h"

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace platform;
using resttest::qs;
using resttest::run;

namespace {

class ExtraCaTest : public resttest::RestFixture {
protected:
    // Writes a file into the test's directory and returns its path. The QFile closes when it goes
    // out of scope, so the content is on disk before the caller reads it.
    QString write(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    QByteArray serverCaPem() const {
        return QByteArray::fromStdString(server.certificates()->caCertificatePem());
    }

    // Removed with everything in it when the fixture is destroyed, so the tests need no cleanup.
    QTemporaryDir dir;
};

TEST_F(ExtraCaTest, AClientGivenTheCaFileAcceptsThePbxAndOneWithoutRefusesIt) {
    const QString path = write(QStringLiteral("ca.pem"), serverCaPem());
    const QSslCertificate ca = readExtraCaFile(path);
    EXPECT_EQ(ca, server.caCertificate());

    RestClient trusting(log, ca);
    auto r = request(HttpMethod::get, QStringLiteral("/auth"));
    EXPECT_EQ(run(trusting.send(r)).status, 200);

    // The same request and server as above, so the missing certificate is the only difference
    // between the two clients.
    RestClient plain(log);
    try {
        run(plain.send(r));
        FAIL() << "the handshake must fail without the extra CA";
    } catch (const RestError& e) {
        EXPECT_EQ(e.kind(), RestErrorKind::tls) << e.what();
    }
    // One, not two: the second client failed in the handshake, before any HTTP request was sent.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(ExtraCaTest, AnUnusableFileIsRefusedWithItsNameAndTheReason) {
    const auto other = fakepbx::TestCertificates::create("Another CA");
    struct Case {
        const char* name;
        QString path;
        const char* reason;
    };
    // The oversized file begins with a valid certificate and is padded with 2 MiB of newlines, so
    // its size is the only ground for refusing it. Likewise the key file is proper PEM, only of
    // the wrong kind.
    const Case cases[] = {
        {"missing", dir.filePath(QStringLiteral("absent.pem")), "does not exist"},
        {"folder", dir.path(), "is not a file"},
        {"empty", write(QStringLiteral("empty.pem"), {}), "holds no PEM certificate"},
        {"not PEM", write(QStringLiteral("junk.pem"), "not a certificate\n"), "holds no PEM certificate"},
        {"a key only", write(QStringLiteral("key.pem"), QByteArray::fromStdString(other->caKeyPem())),
         "holds no PEM certificate"},
        {"two certificates",
         write(QStringLiteral("two.pem"),
               serverCaPem() + QByteArray::fromStdString(other->caCertificatePem())),
         "holds more than one certificate"},
        {"too large", write(QStringLiteral("big.pem"), serverCaPem() + QByteArray(2 * 1024 * 1024, '\n')),
         "is too large"},
    };
    for (const auto& c : cases) {
        try {
            readExtraCaFile(c.path);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const ExtraCaError& e) {
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.contains(c.path)) << c.name << ": " << e.what();
            EXPECT_TRUE(text.contains(QLatin1String(c.reason))) << c.name << ": " << e.what();
        }
    }
    // Tested apart from the table because an empty path gives no file name to look for in the
    // message.
    EXPECT_THROW(readExtraCaFile(QString()), ExtraCaError);
}

TEST_F(ExtraCaTest, AFileTheUserMayNotReadIsRefused) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    const QString path = write(QStringLiteral("locked.pem"), serverCaPem());
    // An empty permission set takes away the owner's access too. The file still exists, so the
    // reason must be about reading and not about a missing file.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    try {
        readExtraCaFile(path);
        FAIL() << "accepted";
    } catch (const ExtraCaError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("cannot be read"))) << e.what();
    }
}

} // namespace
