#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

// Debian's RabbitMQ server for one test program, on free loopback ports, with its own
// node name, Erlang cookie, port mapper, data and log folders in a private folder. The
// virtual hosts, the user and its permissions come from a definitions file (no password
// on a command line; no guest account).
class RabbitMqServer {
public:
    static constexpr const char* vhost = "ci";
    static constexpr const char* otherVhost = "ci2";
    static constexpr const char* bareVhost = "ci-bare"; // no exchange is ever declared here

    RabbitMqServer();
    ~RabbitMqServer();

    // Starts it when it does not run; false (and `why`) when it does not come up in time.
    // After stopNode() it comes back on the same port.
    bool ensureRunning(QString* why);
    void stop();
    // Shuts the node down (its clients get 320 CONNECTION_FORCED) and keeps the port for the
    // next start.
    void stopNode();
    bool running() const { return _server && _server->state() != QProcess::NotRunning; }

    int port() const { return _port; }
    QString user() const { return QStringLiteral("ciuser"); }
    QString password() const { return _password; }
    // amqp://user:password@127.0.0.1:port/<vhost>
    QString url(const QString& virtualHost) const;

    // rabbitmqctl's table rows (tab-separated, no headers) for the arguments.
    QStringList ctl(const QStringList& arguments) const;
    // "queue\tack_required" of every consumer in the virtual host.
    QStringList consumers(const QString& virtualHost) const;

    // Closes every client connection from the server's side (320 CONNECTION_FORCED).
    bool closeConnections(QString* why) const;

    // Over a connection of its own: declares a durable topic exchange, publishes a message.
    bool declareTopicExchange(const QString& virtualHost, const QString& name, QString* why) const;
    bool publish(const QString& virtualHost, const QString& exchange, const QString& routingKey,
                 const QByteArray& body, QString* why) const;

private:
    QProcessEnvironment environment() const;
    bool runCtl(const QStringList& arguments, int timeoutMs, QString* out) const;
    bool startOnFreshPorts(QString* why);
    bool startNode(QString* why);
    QString logTails() const;

    QString _folder;
    QString _password;
    QString _node;
    int _port = 0;
    int _distPort = 0;
    int _epmdPort = 0;
    std::unique_ptr<QProcess> _epmd;
    std::unique_ptr<QProcess> _server;
};

} // namespace testsupport
