#pragma once

#include "platform/amqp/amqp_worker.h"
#include "platform/log/logger.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QObject;

namespace platform {

// A broker step that failed: the connection, the sign-in or a refusal by the broker.
// Its text never holds the user name or password.
class AmqpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One connection to a message broker, for the UI thread. Every step runs on the
// connection's worker thread and ends within the settings' deadline; the waited ones
// resume their caller on the UI thread (a step whose caller's scope ends meanwhile ends
// with CancelledError). The connection is opened by the first channel. Messages that
// arrive are acknowledged on delivery, counted and logged at debug level by routing key
// and size, never with their body. When the connection goes away one line is logged,
// every later step fails and the whenEnded callbacks run. Destroying the client closes
// what is open without waiting for it.
class AmqpClient {
public:
    AmqpClient(AmqpConnectionSettings settings, Logger& log);
    ~AmqpClient();
    AmqpClient(const AmqpClient&) = delete;
    AmqpClient& operator=(const AmqpClient&) = delete;

    // The channel's number.
    QCoro::Task<int> openChannel();
    // The queue's name as the broker gives it back.
    QCoro::Task<QString> declareQueue(int channel, QString name);
    QCoro::Task<void> declareExchangePassive(int channel, QString name, QString type);
    // Sent without waiting for the answer: a refusal closes the channel, so the steps
    // after it on that channel fail.
    void bindQueue(int channel, QString queue, QString exchange, QString routingKey);
    // The consumer's tag, chosen by the broker.
    QCoro::Task<QString> consume(int channel, QString queue);

    // Without waiting; failures are ignored.
    void cancel(int channel, QString consumerTag);
    void deleteQueue(int channel, QString queue);
    void closeChannel(int channel);
    void close();

    int deliveries() const { return _deliveries; }
    bool hasEnded() const { return _ended; }
    // Runs on the UI thread when the broker or the network ends the connection (not after
    // close()); never once the client is gone. It must not destroy the client.
    void whenEnded(std::function<void()> callback) { _whenEnded.push_back(std::move(callback)); }

private:
    QCoro::Task<AmqpReply> request(AmqpWorker::Step step);
    void send(AmqpWorker::Step step);

    struct Inbox;
    Logger& _log;
    std::shared_ptr<Inbox> _inbox;
    std::unique_ptr<QObject> _receiver;
    std::shared_ptr<AmqpWorker> _worker;
    std::vector<std::function<void()>> _whenEnded;
    int _deliveries = 0;
    bool _ended = false;
};

} // namespace platform
