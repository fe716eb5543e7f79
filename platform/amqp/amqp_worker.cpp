/*
 * Runs one broker connection on a detached thread, so that the blocking client library holds up
 * nobody else. run() takes queued steps, runs them in order and posts their replies; with no steps
 * left it reads deliveries, and otherwise sleeps in poll(). The mutex covers just the step queue
 * and the stop flag, since the connection, its channels and the end reason are touched on the
 * worker's thread alone. The first openChannel() connects. Once an attempt has failed or the
 * connection has gone, _endedReason stays set and later steps fail without touching the network.
 */
#include "platform/amqp/amqp_worker.h"

#include "platform/amqp/rabbitmq_library.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <thread>

namespace platform {

namespace {

// Points into the string without copying, so the string must outlive the library call. The
// const_cast is needed because the library's struct holds a plain void pointer.
amqp_bytes_t bytesOf(const std::string& text) {
    return amqp_bytes_t{text.size(), const_cast<char*>(text.data())};
}

// Copies by length, as AMQP strings carry no terminating zero. The copy stays valid after the
// library frees or reuses its buffer.
std::string textOf(amqp_bytes_t bytes) {
    return std::string(static_cast<const char*>(bytes.bytes), bytes.len);
}

// Splits into whole seconds and microseconds: 2500 ms gives 2 s and 500000 us.
timeval timevalOf(std::chrono::milliseconds span) {
    const auto ms = span.count();
    return timeval{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
}

} // namespace

// Owns the library's connection state, so the early returns in connect() free it, and the socket
// that belongs to it, without further code.
struct AmqpWorker::Connection {
    const RabbitmqLibrary& amqp;
    amqp_connection_state_t state = nullptr;
    // Channels regarded as open. checkChannel() looks here first, so a step on a closed channel
    // fails without being sent.
    std::set<int> channels;
    // Starts at 1 because AMQP keeps channel 0 for the connection itself. Numbers are not reused
    // after a close.
    int nextChannel = 1;

    explicit Connection(const RabbitmqLibrary& library) : amqp(library) {}
    ~Connection() {
        if (state) {
            amqp.destroyConnection(state);
        }
    }
};

std::shared_ptr<AmqpWorker> AmqpWorker::start(AmqpConnectionSettings settings, Events events) {
    // The constructor is private, so make_shared cannot call it.
    std::shared_ptr<AmqpWorker> worker(new AmqpWorker(std::move(settings), std::move(events)));
    worker->_self = worker;
    // The thread owns the worker through _self until stop() has run: the owner may go
    // at once, the close still reaches the broker within the deadline.
    std::thread([raw = worker.get()] { raw->run(); }).detach();
    return worker;
}

AmqpWorker::AmqpWorker(AmqpConnectionSettings settings, Events events)
    : _settings(std::move(settings)), _events(std::move(events)), _wakeFd(eventfd(0, EFD_CLOEXEC)) {}

AmqpWorker::~AmqpWorker() {
    if (_wakeFd >= 0) {
        ::close(_wakeFd);
    }
}

void AmqpWorker::submit(Step step, Done done) {
    {
        std::lock_guard lock(_mutex);
        _steps.emplace_back(std::move(step), std::move(done));
    }
    wake();
}

// Steps submitted before this call still run, because run() takes the queue and the flag under one
// lock and looks at the flag after the steps.
void AmqpWorker::stop() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    wake();
}

// The eventfd adds up its writes: three submits leave a count of 3, which one read clears. A write
// that comes before poll() makes it return at once, so a wake-up between the queue check and the
// sleep is not lost.
void AmqpWorker::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(_wakeFd, &one, sizeof one);
}

void AmqpWorker::run() {
    for (;;) {
        std::deque<std::pair<Step, Done>> steps;
        bool stopping = false;
        {
            std::lock_guard lock(_mutex);
            // Swapped out so that steps run without the lock; submit() then does not wait for a
            // slow broker call.
            steps.swap(_steps);
            stopping = _stopping;
        }
        for (auto& [step, done] : steps) {
            AmqpReply reply = step(*this);
            if (done) {
                // If the step ended the connection, endConnection() has already posted the ended
                // event, so the owner sees that before this failed reply.
                _events.post([done = std::move(done), reply = std::move(reply)] { done(reply); });
            }
        }
        if (stopping) {
            closeConnection();
            break;
        }
        if (!steps.empty()) {
            continue; // more may have come meanwhile
        }
        // The library may have read deliveries off the socket while waiting for the answer to a
        // call. poll() would not report those bytes, and they would sit unread until more data
        // came.
        if (_connection && (_connection->amqp.framesEnqueued(_connection->state) ||
                            _connection->amqp.dataInBuffer(_connection->state))) {
            readIncoming();
            continue;
        }
        pollfd fds[2] = {{_wakeFd, POLLIN, 0}, {-1, POLLIN, 0}};
        if (_connection) {
            fds[1].fd = _connection->amqp.getSockfd(_connection->state);
        }
        // Without a connection only the wake-up descriptor is polled. After EINTR both revents are
        // still zero, so neither branch below runs and the loop starts over.
        if (::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) {
            endConnection("waiting for the broker failed");
            continue;
        }
        // Reading resets the counter; otherwise poll() would return at once from then on.
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(_wakeFd, &count, sizeof count);
        }
        // A hang-up or socket error is also sent to the reader, where the library's error code
        // becomes the reason for the end.
        if (_connection && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            readIncoming();
        }
    }
    _self.reset(); // may destroy this worker: nothing runs after it
}

// Up to the opened socket, a failure sets only _endedReason and the caller learns of it from the
// reply. A failed sign-in goes through endConnection() and so posts the ended event as well.
AmqpReply AmqpWorker::connect() {
    if (_connection) {
        return AmqpReply::success();
    }
    if (!_endedReason.empty()) {
        return AmqpReply::failure("the broker connection has ended: " + _endedReason);
    }
    // One attempt: a failure here is this connection's end.
    const RabbitmqLibrary* library = RabbitmqLibrary::get();
    if (!library) {
        _endedReason = "the broker client library cannot be opened";
        return AmqpReply::failure(_endedReason);
    }
    const RabbitmqLibrary& amqp = *library;
    auto connection = std::make_unique<Connection>(amqp);
    connection->state = amqp.newConnection();
    amqp_socket_t* socket = nullptr;
    if (_settings.tls) {
        socket = amqp.sslSocketNew(connection->state);
        if (socket) {
            // These settings come before the socket is opened, as the TLS handshake takes place
            // there. An unreadable bundle is skipped with verification still on; a readable one
            // that the library rejects fails the attempt.
            amqp.sslSocketSetVerifyPeer(socket, 1);
            amqp.sslSocketSetVerifyHostname(socket, 1);
            if (!_settings.caFile.empty() && access(_settings.caFile.c_str(), R_OK) == 0 &&
                amqp.sslSocketSetCacert(socket, _settings.caFile.c_str()) != AMQP_STATUS_OK) {
                socket = nullptr;
            }
        }
    } else {
        socket = amqp.tcpSocketNew(connection->state);
    }
    if (!socket) {
        _endedReason = "no socket could be made";
        return AmqpReply::failure(_endedReason);
    }
    // The limit counts afresh for connecting, for the sign-in and for each later call; it is not a
    // total for all of them.
    timeval deadline = timevalOf(_settings.deadline);
    const int opened = amqp.socketOpenNoblock(socket, _settings.host.c_str(), _settings.port, &deadline);
    if (opened != AMQP_STATUS_OK) {
        _endedReason = std::string("cannot connect: ") + amqp.errorString(opened);
        return AmqpReply::failure(_endedReason);
    }
    amqp.setHandshakeTimeout(connection->state, &deadline);
    amqp.setRpcTimeout(connection->state, &deadline);
    // Handed over before the sign-in, because replyOf() and endConnection() work on the member.
    _connection = std::move(connection);
    // No channel limit, frames of 4096 bytes, no heartbeat.
    const amqp_rpc_reply_t login =
        amqp.login(_connection->state, _settings.virtualHost.c_str(), 0, 4096, 0, AMQP_SASL_METHOD_PLAIN,
                   _settings.user.c_str(), _settings.password.c_str());
    // No later sign-in needs it: from here on connect() returns early, either connected or ended.
    std::fill(_settings.password.begin(), _settings.password.end(), '\0');
    if (login.reply_type != AMQP_RESPONSE_NORMAL) {
        const AmqpReply failed = replyOf("sign-in", 0, login);
        // replyOf() may have dropped the connection already. This second call then posts nothing
        // and keeps the first reason; in the other cases it is what drops the connection.
        endConnection(failed.error);
        return failed;
    }
    return AmqpReply::success();
}

AmqpReply AmqpWorker::checkChannel(int channel) const {
    if (!_connection) {
        // An empty reason means that no connection has been tried yet.
        return AmqpReply::failure(_endedReason.empty() ? "not connected"
                                                       : "the broker connection has ended: " + _endedReason);
    }
    if (!_connection->channels.count(channel)) {
        return AmqpReply::failure("the channel is closed");
    }
    return AmqpReply::success();
}

// The outcome of the last call on the connection; a closed channel or connection is
// acknowledged to the broker so that the library's state stays in step.
AmqpReply AmqpWorker::rpcReply(const char* what, int channel) {
    return replyOf(what, channel, _connection->amqp.getRpcReply(_connection->state));
}

// Turns a library reply into an AmqpReply and brings the state in line with it. It may reset
// _connection, so callers must test the pointer before using it again. The decoded method lives in
// the connection's memory, which is why the text is built before endConnection() runs.
AmqpReply AmqpWorker::replyOf(const char* what, int channel, const amqp_rpc_reply_t& reply) {
    switch (reply.reply_type) {
    case AMQP_RESPONSE_NORMAL:
        return AmqpReply::success();
    case AMQP_RESPONSE_NONE:
        return AmqpReply::failure(std::string(what) + ": no reply");
    case AMQP_RESPONSE_LIBRARY_EXCEPTION: {
        const std::string why = std::string(what) + ": " + _connection->amqp.errorString(reply.library_error);
        if (reply.library_error != AMQP_STATUS_OK) {
            // A broken or silent connection cannot be trusted with another step.
            endConnection(why);
        }
        return AmqpReply::failure(why);
    }
    case AMQP_RESPONSE_SERVER_EXCEPTION:
        break;
    }
    if (reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
        const auto* close = static_cast<const amqp_channel_close_t*>(reply.reply.decoded);
        // Code 404 with the text "NOT_FOUND" while declaring an exchange gives "declaring the
        // exchange: 404 NOT_FOUND".
        const std::string why =
            std::string(what) + ": " + std::to_string(close->reply_code) + " " + textOf(close->reply_text);
        amqp_channel_close_ok_t ok{};
        _connection->amqp.sendMethod(_connection->state, static_cast<amqp_channel_t>(channel),
                                     AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
        _connection->channels.erase(channel);
        return AmqpReply::failure(why);
    }
    if (reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
        const auto* close = static_cast<const amqp_connection_close_t*>(reply.reply.decoded);
        const std::string why =
            std::string(what) + ": " + std::to_string(close->reply_code) + " " + textOf(close->reply_text);
        amqp_connection_close_ok_t ok{};
        _connection->amqp.sendMethod(_connection->state, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
        endConnection(why);
        return AmqpReply::failure(why);
    }
    return AmqpReply::failure(std::string(what) + ": refused by the broker");
}

AmqpReply AmqpWorker::openChannel() {
    if (AmqpReply connected = connect(); !connected.ok) {
        return connected;
    }
    const int channel = _connection->nextChannel++;
    _connection->amqp.channelOpen(_connection->state, static_cast<amqp_channel_t>(channel));
    // Entered before the answer is known, and taken out again below if the broker refuses.
    _connection->channels.insert(channel);
    AmqpReply reply = rpcReply("opening a channel", channel);
    if (!reply.ok) {
        if (_connection) {
            _connection->channels.erase(channel);
        }
        return reply;
    }
    return AmqpReply::success({}, channel);
}

AmqpReply AmqpWorker::declareQueue(int channel, const std::string& name) {
    if (AmqpReply open = checkChannel(channel); !open.ok) {
        return open;
    }
    // Not passive, not durable, not exclusive, not auto-delete, no arguments.
    const auto* ok = _connection->amqp.queueDeclare(_connection->state, static_cast<amqp_channel_t>(channel),
                                                    bytesOf(name), 0, 0, 0, 0, *_connection->amqp.emptyTable);
    AmqpReply reply = rpcReply("declaring the queue", channel);
    // The result points into the connection's memory, which readIncoming() lets the library reuse,
    // so the name is copied out here.
    if (reply.ok && ok) {
        reply.text = textOf(ok->queue);
    }
    return reply;
}

AmqpReply AmqpWorker::declareExchangePassive(int channel, const std::string& name, const std::string& type) {
    if (AmqpReply open = checkChannel(channel); !open.ok) {
        return open;
    }
    // The 1 is the passive flag: the broker checks that the exchange exists and creates nothing.
    // If it is missing, the broker closes the channel, and replyOf() removes it from the set.
    _connection->amqp.exchangeDeclare(_connection->state, static_cast<amqp_channel_t>(channel), bytesOf(name),
                                      bytesOf(type), 1, 0, 0, 0, *_connection->amqp.emptyTable);
    return rpcReply("declaring the exchange", channel);
}

AmqpReply AmqpWorker::bindQueue(int channel, const std::string& queue, const std::string& exchange,
                                const std::string& routingKey) {
    if (AmqpReply open = checkChannel(channel); !open.ok) {
        return open;
    }
    _connection->amqp.queueBind(_connection->state, static_cast<amqp_channel_t>(channel), bytesOf(queue),
                                bytesOf(exchange), bytesOf(routingKey), *_connection->amqp.emptyTable);
    return rpcReply("binding the queue", channel);
}

AmqpReply AmqpWorker::consume(int channel, const std::string& queue) {
    if (AmqpReply open = checkChannel(channel); !open.ok) {
        return open;
    }
    // The broker picks the tag; no-local no, no-ack yes, not exclusive.
    const auto* ok = _connection->amqp.basicConsume(_connection->state, static_cast<amqp_channel_t>(channel),
                                                    bytesOf(queue), *_connection->amqp.emptyBytes, 0, 1, 0,
                                                    *_connection->amqp.emptyTable);
    AmqpReply reply = rpcReply("starting the consumer", channel);
    if (reply.ok && ok) {
        reply.text = textOf(ok->consumer_tag);
    }
    return reply;
}

AmqpReply AmqpWorker::cancel(int channel, const std::string& consumerTag) {
    if (AmqpReply open = checkChannel(channel); !open.ok) {
        return open;
    }
    _connection->amqp.basicCancel(_connection->state, static_cast<amqp_channel_t>(channel),
                                  bytesOf(consumerTag));
    return rpcReply("cancelling the consumer", channel);
}

AmqpReply AmqpWorker::deleteQueue(int channel, const std::string& queue) {
    if (AmqpReply open = checkChannel(channel); !open.ok) {
        return open;
    }
    // Both flags are 0, so the queue is deleted even if it still has consumers or messages.
    _connection->amqp.queueDelete(_connection->state, static_cast<amqp_channel_t>(channel), bytesOf(queue), 0,
                                  0);
    return rpcReply("deleting the queue", channel);
}

AmqpReply AmqpWorker::closeChannel(int channel) {
    if (AmqpReply open = checkChannel(channel); !open.ok) {
        return open;
    }
    _connection->amqp.channelClose(_connection->state, static_cast<amqp_channel_t>(channel),
                                   AMQP_REPLY_SUCCESS);
    AmqpReply reply = rpcReply("closing the channel", channel);
    // The number is given up even when the close failed. The test is needed because rpcReply() may
    // have ended the connection.
    if (_connection) {
        _connection->channels.erase(channel);
    }
    return reply;
}

// An orderly close: the broker's answer is ignored and no ended event is posted. The reason
// "closed" keeps connect() from opening it again; if nothing was open, no reason is set and a
// later openChannel() can still connect.
AmqpReply AmqpWorker::closeConnection() {
    if (!_connection) {
        return AmqpReply::success();
    }
    _connection->amqp.connectionClose(_connection->state, AMQP_REPLY_SUCCESS);
    _connection.reset();
    if (_endedReason.empty()) {
        _endedReason = "closed";
    }
    return AmqpReply::success();
}

// Handles at most one message or frame per call; run() calls again while the library has more
// buffered. It needs an open connection.
void AmqpWorker::readIncoming() {
    _connection->amqp.maybeReleaseBuffers(_connection->state);
    amqp_envelope_t envelope;
    // A zero timeout, so the call does not wait for a message to begin.
    timeval now{0, 0};
    const amqp_rpc_reply_t reply = _connection->amqp.consumeMessage(_connection->state, &envelope, &now, 0);
    if (reply.reply_type == AMQP_RESPONSE_NORMAL) {
        // Only what a log may show: the body stays here.
        std::string routingKey = textOf(envelope.routing_key);
        const std::size_t size = envelope.message.body.len;
        _connection->amqp.destroyEnvelope(&envelope);
        if (_events.delivered) {
            _events.post([delivered = _events.delivered, routingKey = std::move(routingKey), size] {
                delivered(routingKey, size);
            });
        }
        return;
    }
    if (reply.reply_type != AMQP_RESPONSE_LIBRARY_EXCEPTION) {
        endConnection("unexpected reply from the broker");
        return;
    }
    if (reply.library_error == AMQP_STATUS_TIMEOUT) {
        return; // part of a frame so far
    }
    if (reply.library_error != AMQP_STATUS_UNEXPECTED_STATE) {
        endConnection(_connection->amqp.errorString(reply.library_error));
        return;
    }
    // A frame other than a delivery: the broker closing a channel or the connection.
    amqp_frame_t frame;
    timeval deadline = timevalOf(_settings.deadline);
    const int status = _connection->amqp.simpleWaitFrameNoblock(_connection->state, &frame, &deadline);
    if (status != AMQP_STATUS_OK) {
        endConnection(_connection->amqp.errorString(status));
        return;
    }
    if (frame.frame_type != AMQP_FRAME_METHOD) {
        return;
    }
    switch (frame.payload.method.id) {
    case AMQP_CONNECTION_CLOSE_METHOD: {
        const auto* close = static_cast<const amqp_connection_close_t*>(frame.payload.method.decoded);
        const std::string why = std::to_string(close->reply_code) + " " + textOf(close->reply_text);
        amqp_connection_close_ok_t ok{};
        _connection->amqp.sendMethod(_connection->state, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
        endConnection(why);
        return;
    }
    case AMQP_CHANNEL_CLOSE_METHOD: {
        amqp_channel_close_ok_t ok{};
        _connection->amqp.sendMethod(_connection->state, frame.channel, AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
        // Only this channel goes and no event is posted. The owner finds out when its next step
        // there fails with "the channel is closed".
        _connection->channels.erase(frame.channel);
        return;
    }
    default:
        return; // a cancel by the broker, a late confirmation: nothing waits for it
    }
}

// Drops the connection without a closing exchange. The first reason is kept, and the event is
// posted only if a connection was open, so repeated calls report one end.
void AmqpWorker::endConnection(const std::string& reason) {
    const bool wasOpen = static_cast<bool>(_connection);
    _connection.reset();
    if (_endedReason.empty()) {
        _endedReason = reason;
    }
    if (wasOpen && _events.ended) {
        _events.post([ended = _events.ended, reason] { ended(reason); });
    }
}

} // namespace platform
