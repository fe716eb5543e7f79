/*
 * Answers HTTP requests from tables that a test fills in, and keeps what was asked for later
 * checks. The constructor picks a plain or a TLS server and starts listening; from there the Qt
 * event loop drives everything, so a test must let it run. Each connection carries one request:
 * read() collects its head, records it, writes what answer() composes and closes. The tables are
 * looked up per request, so they may be changed between requests.
 */
#pragma once

#include "fixtures/fake_pbx/test_certificates.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace testsupport {

// A small HTTP server on a loopback address that serves fixed pages by path and writes
// down every request it is sent; over https when given certificates.
class PageServer {
public:
    // The path is the request target as sent, including a query if there is one. When a header is
    // repeated, the last value wins.
    struct Request {
        QString path;
        std::map<QByteArray, QByteArray> headers; // names in lower case
    };

    // Port 0 lets the system choose a free port, and a failure to listen then fails the running
    // test. With a given port a failure is expected to be possible, so the caller has to ask
    // listening().
    explicit PageServer(const fakepbx::TestCertificates* certificates = nullptr,
                        const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0) {
        if (certificates) {
            auto server = std::make_unique<QSslServer>();
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setLocalCertificate(
                QSslCertificate(QByteArray::fromStdString(certificates->serverCertificatePem()), QSsl::Pem));
            // The key is read as an elliptic-curve key; a key of another type would not load here.
            tls.setPrivateKey(
                QSslKey(QByteArray::fromStdString(certificates->serverKeyPem()), QSsl::Ec, QSsl::Pem));
            // The server asks the client for no certificate.
            tls.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(tls);
            _server = std::move(server);
            _scheme = QStringLiteral("https");
        } else {
            _server = std::make_unique<QTcpServer>();
            _scheme = QStringLiteral("http");
        }
        _listening = _server->listen(address, port);
        if (port == 0) {
            EXPECT_TRUE(_listening) << address.toString().toStdString();
        }
        // A TLS connection is pending only once its handshake is done, after newConnection.
        QObject::connect(_server.get(), &QTcpServer::pendingConnectionAvailable, _server.get(), [this] {
            // Takes every connection that is waiting, not just one, until the server returns null.
            // Each socket deletes itself after it disconnects.
            while (QTcpSocket* socket = _server->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // False when the port asked for could not be had.
    bool listening() const { return _listening; }

    QString origin() const {
        return QStringLiteral("%1://%2:%3")
            .arg(_scheme, _server->serverAddress().toString())
            .arg(_server->serverPort());
    }
    // The first request for `path`, or none.
    const Request* find(const QString& path) const {
        // The pointer leads into the vector, so it is valid only until the next request is added.
        // The path must match exactly, query included.
        const auto it =
            std::find_if(requests.begin(), requests.end(), [&](const Request& r) { return r.path == path; });
        return it == requests.end() ? nullptr : &*it;
    }

    std::map<QString, QString> pages;
    // Paths answered with "302 Found" to the address given.
    std::map<QString, QString> redirects;
    std::vector<Request> requests;

private:
    // Runs each time data arrives. A head may come in pieces, so an unfinished one is kept as a
    // property on the socket, which gives each connection its own buffer. Only the head is parsed;
    // a request body is not read.
    void read(QTcpSocket* socket) {
        QByteArray buffered = socket->property("buffered").toByteArray() + socket->readAll();
        const qsizetype end = buffered.indexOf("\r\n\r\n");
        if (end < 0) {
            socket->setProperty("buffered", buffered);
            return;
        }
        // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes
        // off.
        const QList<QByteArray> lines = buffered.left(end).split('\n');
        const QList<QByteArray> first = lines.front().trimmed().split(' ');
        Request request;
        // "GET /login HTTP/1.1" gives "/login"; a first line without a second word gives an empty
        // path.
        request.path = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) {
                request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
            }
        }
        // Recorded before it is answered, and also when the answer is a redirect or a 404.
        requests.push_back(request);
        socket->write(answer(request.path));
        // Qt sends what is still waiting to be written before it closes the socket.
        socket->disconnectFromHost();
    }

    // A redirect wins over a page with the same path; a path in neither table gets a 404 with a
    // short body.
    QByteArray answer(const QString& path) const {
        if (const auto to = redirects.find(path); to != redirects.end()) {
            return "HTTP/1.0 302 Found\r\nLocation: " + to->second.toUtf8() +
                   "\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        const auto it = pages.find(path);
        // Converted to UTF-8 first, because Content-Length counts bytes: a Cyrillic letter is one
        // character but two bytes.
        const QByteArray body = it == pages.end() ? QByteArray("not here") : it->second.toUtf8();
        return (it == pages.end() ? "HTTP/1.0 404 Not Found\r\n" : "HTTP/1.0 200 OK\r\n") +
               QByteArray(
                   "Content-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nContent-Length: ") +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    std::unique_ptr<QTcpServer> _server;
    QString _scheme;
    bool _listening = false;
};

} // namespace testsupport
