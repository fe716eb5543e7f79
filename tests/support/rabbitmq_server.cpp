#include "support/rabbitmq_server.h"

#include "support/test_env.h"

#if __has_include(<rabbitmq-c/amqp.h>)
#include <rabbitmq-c/amqp.h>
#include <rabbitmq-c/tcp_socket.h>
#else
#include <amqp.h>
#include <amqp_tcp_socket.h>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include <vector>

namespace testsupport {

namespace {

const QString binDir = QStringLiteral("/usr/lib/rabbitmq/bin");

bool writeFile(const QString& path, const QByteArray& text, QFile::Permissions permissions) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    file.setPermissions(permissions);
    return file.write(text) == text.size();
}

// Free loopback ports, held together while they are picked so that they differ.
std::vector<int> freePorts(int count) {
    std::vector<std::unique_ptr<QTcpServer>> held;
    std::vector<int> ports;
    for (int i = 0; i < count; ++i) {
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(QHostAddress::LocalHost, 0)) {
            return {};
        }
        ports.push_back(server->serverPort());
        held.push_back(std::move(server));
    }
    return ports;
}

// The server goes with the test program, also when that one crashes.
void diesWithParent(QProcess& process) {
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

struct Connection {
    amqp_connection_state_t state = amqp_new_connection();
    ~Connection() {
        amqp_connection_close(state, AMQP_REPLY_SUCCESS);
        amqp_destroy_connection(state);
    }
};

bool open(Connection& c, int port, const QString& vhost, const QString& user, const QString& password,
          QString* why) {
    amqp_socket_t* socket = amqp_tcp_socket_new(c.state);
    timeval deadline{5, 0};
    if (!socket || amqp_socket_open_noblock(socket, "127.0.0.1", port, &deadline) != AMQP_STATUS_OK) {
        *why = QStringLiteral("cannot connect to the test broker");
        return false;
    }
    amqp_set_rpc_timeout(c.state, &deadline);
    const auto login = amqp_login(c.state, vhost.toUtf8().constData(), 0, 131072, 0, AMQP_SASL_METHOD_PLAIN,
                                  user.toUtf8().constData(), password.toUtf8().constData());
    if (login.reply_type != AMQP_RESPONSE_NORMAL) {
        *why = QStringLiteral("the test broker refused the sign-in");
        return false;
    }
    amqp_channel_open(c.state, 1);
    if (amqp_get_rpc_reply(c.state).reply_type != AMQP_RESPONSE_NORMAL) {
        *why = QStringLiteral("no channel on the test broker");
        return false;
    }
    return true;
}

} // namespace

RabbitMqServer::RabbitMqServer() {
    _folder = freshDir(QStringLiteral("rabbitmq"));
    _password = QStringLiteral("ci-") + QString::number(QRandomGenerator::global()->generate64(), 36);
    _node = QStringLiteral("talvano-test-%1@localhost").arg(QCoreApplication::applicationPid());
}

RabbitMqServer::~RabbitMqServer() {
    stop();
}

QString RabbitMqServer::url(const QString& virtualHost) const {
    return QStringLiteral("amqp://%1:%2@127.0.0.1:%3/%4").arg(user(), _password).arg(_port).arg(virtualHost);
}

QProcessEnvironment RabbitMqServer::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The Erlang cookie lives in HOME, for the server and rabbitmqctl alike.
    env.insert(QStringLiteral("HOME"), _folder + QStringLiteral("/home"));
    env.insert(QStringLiteral("RABBITMQ_NODENAME"), _node);
    env.insert(QStringLiteral("RABBITMQ_NODE_IP_ADDRESS"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("RABBITMQ_NODE_PORT"), QString::number(_port));
    env.insert(QStringLiteral("RABBITMQ_DIST_PORT"), QString::number(_distPort));
    env.insert(QStringLiteral("ERL_EPMD_ADDRESS"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("ERL_EPMD_PORT"), QString::number(_epmdPort));
    env.insert(QStringLiteral("RABBITMQ_MNESIA_BASE"), _folder + QStringLiteral("/mnesia"));
    env.insert(QStringLiteral("RABBITMQ_LOG_BASE"), _folder + QStringLiteral("/log"));
    env.insert(QStringLiteral("RABBITMQ_PID_FILE"), _folder + QStringLiteral("/rabbit.pid"));
    env.insert(QStringLiteral("RABBITMQ_CONF_ENV_FILE"), _folder + QStringLiteral("/env.conf"));
    env.insert(QStringLiteral("RABBITMQ_CONFIG_FILE"), _folder + QStringLiteral("/rabbitmq.conf"));
    env.insert(QStringLiteral("RABBITMQ_ENABLED_PLUGINS_FILE"), _folder + QStringLiteral("/enabled_plugins"));
    return env;
}

bool RabbitMqServer::runCtl(const QStringList& arguments, int timeoutMs, QString* out) const {
    QProcess ctl;
    ctl.setProcessEnvironment(environment());
    ctl.start(binDir + QStringLiteral("/rabbitmqctl"), arguments);
    if (!ctl.waitForFinished(timeoutMs)) {
        ctl.kill();
        ctl.waitForFinished(5000);
        return false;
    }
    if (out) {
        *out = QString::fromUtf8(ctl.readAllStandardOutput());
    }
    return ctl.exitStatus() == QProcess::NormalExit && ctl.exitCode() == 0;
}

bool RabbitMqServer::ensureRunning(QString* why) {
    if (running()) {
        return true;
    }
    if (_epmd && _epmd->state() != QProcess::NotRunning && _port != 0) {
        return startNode(why); // after stopNode(): same ports, same files
    }
    stop();
    if (!QFile::exists(binDir + QStringLiteral("/rabbitmq-server"))) {
        *why = QStringLiteral("rabbitmq-server is not installed (scripts/setup installs it)");
        return false;
    }
    // The ports are free when picked, but another process may take one before the broker binds it:
    // one more try, on fresh ports and with a fresh database.
    QString first;
    if (startOnFreshPorts(&first)) {
        return true;
    }
    stop();
    QDir(_folder + QStringLiteral("/mnesia")).removeRecursively();
    QDir().mkpath(_folder + QStringLiteral("/mnesia"));
    if (startOnFreshPorts(why)) {
        return true;
    }
    *why = first + QStringLiteral("; once more: ") + *why;
    return false;
}

bool RabbitMqServer::startOnFreshPorts(QString* why) {
    const auto ports = freePorts(3);
    if (ports.size() != 3) {
        *why = QStringLiteral("no free loopback ports");
        return false;
    }
    _port = ports[0];
    _distPort = ports[1];
    _epmdPort = ports[2];
    QDir().mkpath(_folder + QStringLiteral("/home"));
    QDir().mkpath(_folder + QStringLiteral("/mnesia"));
    QDir().mkpath(_folder + QStringLiteral("/log"));
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    const QByteArray cookie = QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                              QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    const QByteArray defs =
        QStringLiteral(R"({"vhosts":[{"name":"%1"},{"name":"%2"},{"name":"%3"}],
 "users":[{"name":"%4","password":"%5","tags":""}],
 "permissions":[{"user":"%4","vhost":"%1","configure":".*","write":".*","read":".*"},
                {"user":"%4","vhost":"%2","configure":".*","write":".*","read":".*"},
                {"user":"%4","vhost":"%3","configure":".*","write":".*","read":".*"}]})")
            .arg(QLatin1String(vhost), QLatin1String(otherVhost), QLatin1String(bareVhost), user(), _password)
            .toUtf8();
    const QByteArray config = QStringLiteral("listeners.tcp.default = 127.0.0.1:%1\nload_definitions = %2\n"
                                             "log.console = false\n")
                                  .arg(_port)
                                  .arg(_folder + QStringLiteral("/defs.json"))
                                  .toUtf8();
    if (!writeFile(_folder + QStringLiteral("/home/.erlang.cookie"), cookie, QFile::ReadOwner) ||
        !writeFile(_folder + QStringLiteral("/defs.json"), defs, owner) ||
        !writeFile(_folder + QStringLiteral("/rabbitmq.conf"), config, owner) ||
        !writeFile(_folder + QStringLiteral("/env.conf"), {}, owner) ||
        !writeFile(_folder + QStringLiteral("/enabled_plugins"), "[].\n", owner)) {
        *why = QStringLiteral("cannot write the broker's files");
        return false;
    }
    // A port mapper of our own, so that none outlives the test on the default port.
    _epmd = std::make_unique<QProcess>();
    _epmd->setProcessEnvironment(environment());
    diesWithParent(*_epmd);
    _epmd->start(QStringLiteral("epmd"), {QStringLiteral("-address"), QStringLiteral("127.0.0.1"),
                                          QStringLiteral("-port"), QString::number(_epmdPort)});
    if (!_epmd->waitForStarted(10000)) {
        *why = QStringLiteral("epmd did not start");
        return false;
    }
    return startNode(why);
}

QString RabbitMqServer::logTails() const {
    QString tails;
    const QDir logs(_folder + QStringLiteral("/log"));
    for (const QString& name : logs.entryList(QDir::Files, QDir::Name)) {
        QFile file(logs.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (file.size() > 4096)
            file.seek(file.size() - 4096);
        tails += QStringLiteral("\n--- ") + name + QStringLiteral(" (end) ---\n") +
                 QString::fromUtf8(file.readAll());
    }
    return tails.isEmpty() ? QStringLiteral(" (no log written)") : tails;
}

bool RabbitMqServer::startNode(QString* why) {
    _server = std::make_unique<QProcess>();
    _server->setProcessEnvironment(environment());
    diesWithParent(*_server);
    _server->setStandardOutputFile(_folder + QStringLiteral("/log/console.out"));
    _server->setStandardErrorFile(_folder + QStringLiteral("/log/console.err"));
    _server->start(binDir + QStringLiteral("/rabbitmq-server"), {});
    if (!_server->waitForStarted(10000)) {
        *why = QStringLiteral("rabbitmq-server did not start");
        return false;
    }
    // Ready once the application has booted (bounded by its own timeout and ours).
    if (!runCtl({QStringLiteral("-q"), QStringLiteral("wait"), QStringLiteral("--timeout"),
                 QStringLiteral("90"), _folder + QStringLiteral("/rabbit.pid")},
                120000, nullptr) ||
        !running()) {
        // The folder goes with the test's home: the end of each log goes into the reason.
        *why = QStringLiteral("the broker did not become ready:") + logTails();
        stop();
        return false;
    }
    return true;
}

void RabbitMqServer::stopNode() {
    if (_server) {
        if (_server->state() != QProcess::NotRunning) {
            runCtl({QStringLiteral("-q"), QStringLiteral("shutdown")}, 60000, nullptr);
            if (!_server->waitForFinished(30000)) {
                _server->kill();
                _server->waitForFinished(5000);
            }
        }
        _server.reset();
    }
}

void RabbitMqServer::stop() {
    stopNode();
    if (_epmd) {
        _epmd->terminate();
        if (!_epmd->waitForFinished(5000)) {
            _epmd->kill();
            _epmd->waitForFinished(5000);
        }
        _epmd.reset();
    }
}

QStringList RabbitMqServer::ctl(const QStringList& arguments) const {
    QString out;
    QStringList all{QStringLiteral("-q"), QStringLiteral("--no-table-headers")};
    all << arguments;
    if (!runCtl(all, 60000, &out)) {
        return {QStringLiteral("(rabbitmqctl failed)")};
    }
    QStringList rows = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    rows.sort();
    return rows;
}

QStringList RabbitMqServer::consumers(const QString& virtualHost) const {
    return ctl({QStringLiteral("list_consumers"), QStringLiteral("-p"), virtualHost,
                QStringLiteral("queue_name"), QStringLiteral("ack_required")});
}

bool RabbitMqServer::closeConnections(QString* why) const {
    const QStringList pids = ctl({QStringLiteral("list_connections"), QStringLiteral("pid")});
    for (const QString& pid : pids) {
        if (!runCtl({QStringLiteral("-q"), QStringLiteral("close_connection"), pid,
                     QStringLiteral("closed by the test")},
                    60000, nullptr)) {
            *why = QStringLiteral("rabbitmqctl close_connection failed");
            return false;
        }
    }
    return true;
}

bool RabbitMqServer::declareTopicExchange(const QString& virtualHost, const QString& name,
                                          QString* why) const {
    Connection c;
    if (!open(c, _port, virtualHost, user(), _password, why)) {
        return false;
    }
    const QByteArray n = name.toUtf8();
    amqp_exchange_declare(c.state, 1,
                          amqp_bytes_t{static_cast<size_t>(n.size()), const_cast<char*>(n.data())},
                          amqp_cstring_bytes("topic"), 0, 1, 0, 0, amqp_empty_table);
    if (amqp_get_rpc_reply(c.state).reply_type != AMQP_RESPONSE_NORMAL) {
        *why = QStringLiteral("the exchange was not declared");
        return false;
    }
    return true;
}

bool RabbitMqServer::publish(const QString& virtualHost, const QString& exchange, const QString& routingKey,
                             const QByteArray& body, QString* why) const {
    Connection c;
    if (!open(c, _port, virtualHost, user(), _password, why)) {
        return false;
    }
    const QByteArray e = exchange.toUtf8();
    const QByteArray k = routingKey.toUtf8();
    const int status = amqp_basic_publish(
        c.state, 1, amqp_bytes_t{static_cast<size_t>(e.size()), const_cast<char*>(e.data())},
        amqp_bytes_t{static_cast<size_t>(k.size()), const_cast<char*>(k.data())}, 0, 0, nullptr,
        amqp_bytes_t{static_cast<size_t>(body.size()), const_cast<char*>(body.data())});
    // A round trip after the publish: it has been routed once the answer is here.
    amqp_queue_declare(c.state, 1, amqp_empty_bytes, 0, 0, 1, 1, amqp_empty_table);
    if (status != AMQP_STATUS_OK || amqp_get_rpc_reply(c.state).reply_type != AMQP_RESPONSE_NORMAL) {
        *why = QStringLiteral("the message was not published");
        return false;
    }
    return true;
}

} // namespace testsupport
