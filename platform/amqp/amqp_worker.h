#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct amqp_rpc_reply_t_;

namespace platform {

// What the broker connection is opened with (copied to the worker; the password never
// leaves it).
struct AmqpConnectionSettings {
    std::string host;
    int port = 0;
    bool tls = false;
    std::string virtualHost = "/";
    std::string user;
    std::string password;
    // Every step on the wire (connect, handshake, each call) ends by then.
    std::chrono::milliseconds deadline{5000};
    // Certificate authorities for amqps: the system's bundle.
    std::string caFile = "/etc/ssl/certs/ca-certificates.crt";
};

// The outcome of one step: an error text (never holding credentials), or a text and
// a number (the queue's name, the consumer tag, the channel).
struct AmqpReply {
    bool ok = false;
    std::string error;
    std::string text;
    int number = 0;

    static AmqpReply failure(std::string why) { return AmqpReply{false, std::move(why), {}, 0}; }
    static AmqpReply success(std::string text = {}, int number = 0) {
        return AmqpReply{true, {}, std::move(text), number};
    }
};

// One broker connection on a thread of its own: the client library blocks, so every
// step runs there, in the order given, and its reply is handed to `post`, which carries
// it to the owner's thread. Between steps the worker sleeps in poll() on the socket and
// a wake-up descriptor: deliveries are taken (acknowledged by the broker on delivery)
// and reported without their body, and the connection's end is reported once, after which the socket is
// dropped. The worker keeps itself alive until stop() has been handled.
class AmqpWorker {
public:
    struct Events {
        // All three run through `post`; each must be safe to call from the worker.
        std::function<void(std::function<void()>)> post;
        std::function<void(std::string routingKey, std::size_t bodySize)> delivered;
        std::function<void(std::string reason)> ended;
    };
    using Step = std::function<AmqpReply(AmqpWorker&)>;
    using Done = std::function<void(AmqpReply)>;

    static std::shared_ptr<AmqpWorker> start(AmqpConnectionSettings settings, Events events);
    ~AmqpWorker();
    AmqpWorker(const AmqpWorker&) = delete;
    AmqpWorker& operator=(const AmqpWorker&) = delete;

    // Queues a step; `done` (may be empty) gets its reply through `post`.
    void submit(Step step, Done done);
    // Closes what is open (without waiting longer than the deadline) and ends the thread.
    void stop();

    // Steps, on the worker only. The first one that needs it opens the connection.
    AmqpReply openChannel();
    AmqpReply declareQueue(int channel, const std::string& name);
    AmqpReply declareExchangePassive(int channel, const std::string& name, const std::string& type);
    AmqpReply bindQueue(int channel, const std::string& queue, const std::string& exchange,
                        const std::string& routingKey);
    AmqpReply consume(int channel, const std::string& queue);
    AmqpReply cancel(int channel, const std::string& consumerTag);
    AmqpReply deleteQueue(int channel, const std::string& queue);
    AmqpReply closeChannel(int channel);
    AmqpReply closeConnection();

private:
    struct Connection;
    AmqpWorker(AmqpConnectionSettings settings, Events events);
    void run();
    void wake();
    AmqpReply connect();
    AmqpReply checkChannel(int channel) const;
    AmqpReply rpcReply(const char* what, int channel);
    AmqpReply replyOf(const char* what, int channel, const ::amqp_rpc_reply_t_& reply);
    void readIncoming();
    void endConnection(const std::string& reason);

    AmqpConnectionSettings _settings;
    Events _events;
    int _wakeFd = -1;
    std::mutex _mutex;
    std::deque<std::pair<Step, Done>> _steps;
    bool _stopping = false;
    std::shared_ptr<AmqpWorker> _self; // until the thread has ended
    std::unique_ptr<Connection> _connection;
    std::string _endedReason; // set once the connection went away
};

} // namespace platform
