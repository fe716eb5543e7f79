#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>

namespace testsupport {

// A plain HTTP server on 127.0.0.1 that serves fixed pages by path.
class PageServer {
public:
    PageServer() {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }
    std::map<QString, QString> pages;

private:
    void answer(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        const QList<QByteArray> first = request.left(request.indexOf('\r')).split(' ');
        const QString path = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
        const auto it = pages.find(path);
        const QByteArray body = it == pages.end() ? QByteArray("not here") : it->second.toUtf8();
        socket->write((it == pages.end() ? "HTTP/1.0 404 Not Found\r\n" : "HTTP/1.0 200 OK\r\n") +
                      QByteArray("Content-Type: text/html; charset=utf-8\r\nContent-Length: ") +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer _server;
};

} // namespace testsupport
