/*
 * Lets coroutines on the UI thread wait for broker steps that run on the worker's thread.
 * request() submits a step with a callback that fills a shared ReplySlot, then suspends; the
 * callback comes back through Inbox as a queued Qt call and resumes the caller, which gets the
 * reply or an exception. Steps whose answer is not waited for go through send(). The client and
 * the worker's post function share the Inbox, because the worker can outlive the client.
 */
#include "platform/amqp/amqp_client.h"

#include "platform/async/cancel_scope.h"

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <mutex>
#include <optional>

namespace platform {

// Carries the worker's results to the UI thread while the client lives; afterwards
// they are dropped.
struct AmqpClient::Inbox {
    std::mutex mutex;
    QObject* target = nullptr;

    // The lock spans the check and the queueing, so the destructor cannot clear and delete the
    // target in between. The work runs later from the receiver's event loop, without this lock.
    void post(std::function<void()> work) {
        std::lock_guard lock(mutex);
        if (target) {
            QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
        }
    }
};

namespace {

struct ReplySlot {
    std::optional<AmqpReply> reply;
    std::coroutine_handle<> waiting;
    bool cancelled = false;

    void resume() {
        // The handle is taken out before resuming, so a second call finds none and the coroutine
        // is resumed once.
        if (const auto handle = std::exchange(waiting, {})) {
            handle.resume();
        }
    }
};

struct ReplyAwaiter {
    std::shared_ptr<ReplySlot> slot;
    std::shared_ptr<CancelScope> scope;
    CancelScope::Registration stop;

    bool await_ready() const noexcept { return slot->reply.has_value() || (scope && scope->cancelled()); }
    void await_suspend(std::coroutine_handle<> handle) {
        // Stored before the cancel callback is registered, because that callback does nothing
        // while no handle is waiting.
        slot->waiting = handle;
        if (scope) {
            stop = scope->onCancel([s = slot] {
                if (!s->reply && s->waiting) {
                    s->cancelled = true;
                    s->resume();
                }
            });
        }
    }
    AmqpReply await_resume() const {
        // No reply means the scope was cancelled, either during the wait or before it, when
        // await_ready() skipped the suspension.
        if (!slot->reply) {
            throw CancelledError("broker step ended: its owner is gone");
        }
        if (!slot->reply->ok) {
            throw AmqpError(slot->reply->error);
        }
        return *slot->reply;
    }
};

// GCC 12 destroys the temporaries of a co_await expression twice: the awaiter stays a
// named local and only this trivial handle is the temporary.
struct AwaitByReference {
    ReplyAwaiter* awaiter;
    bool await_ready() const noexcept { return awaiter->await_ready(); }
    void await_suspend(std::coroutine_handle<> handle) const { awaiter->await_suspend(handle); }
    AmqpReply await_resume() const { return awaiter->await_resume(); }
};

} // namespace

AmqpClient::AmqpClient(AmqpConnectionSettings settings, Logger& log)
    : _log(log), _inbox(std::make_shared<Inbox>()), _receiver(std::make_unique<QObject>()) {
    // Set before the worker starts, so the target is in place for its first post.
    _inbox->target = _receiver.get();
    AmqpWorker::Events events;
    events.post = [inbox = _inbox](std::function<void()> work) { inbox->post(std::move(work)); };
    // These run on the UI thread through the receiver, which dies with this client.
    events.delivered = [this](const std::string& routingKey, std::size_t size) {
        ++_deliveries;
        _log.debug(QStringLiteral("amqpdbgr delivery with routing key %1, %2 bytes")
                       .arg(QString::fromStdString(routingKey))
                       .arg(size));
    };
    events.ended = [this](const std::string& reason) {
        _ended = true;
        _log.warning(QStringLiteral("amqpdbgr broker connection ended: ") + QString::fromStdString(reason));
        for (const auto& callback : _whenEnded) {
            callback();
        }
    };
    _worker = AmqpWorker::start(std::move(settings), std::move(events));
}

AmqpClient::~AmqpClient() {
    {
        // The order matters. Clearing the target under the lock waits out a post in progress and
        // stops new ones; deleting the receiver then discards calls already queued to it, whose
        // callbacks use this client. Steps submitted earlier still run before the worker closes
        // the connection.
        std::lock_guard lock(_inbox->mutex);
        _inbox->target = nullptr;
    }
    _receiver.reset();
    _worker->stop();
}

QCoro::Task<AmqpReply> AmqpClient::request(AmqpWorker::Step step) {
    auto slot = std::make_shared<ReplySlot>();
    auto scope = CancelScope::current(); // the caller's, taken before the first suspension
    // Cancelling ends only the wait: the step still runs on the worker, and its late reply lands
    // in the slot without resuming anything.
    _worker->submit(std::move(step), [slot](AmqpReply reply) {
        slot->reply = std::move(reply);
        if (!slot->cancelled) {
            slot->resume();
        }
    });
    ReplyAwaiter awaiter{slot, std::move(scope), {}};
    co_return co_await AwaitByReference{&awaiter};
}

void AmqpClient::send(AmqpWorker::Step step) {
    _worker->submit(std::move(step), {});
}

QCoro::Task<int> AmqpClient::openChannel() {
    AmqpWorker::Step step = [](AmqpWorker& w) { return w.openChannel(); };
    auto waiting = request(std::move(step));
    const AmqpReply reply = co_await std::move(waiting);
    co_return reply.number;
}

QCoro::Task<QString> AmqpClient::declareQueue(int channel, QString name) {
    // The names are converted and copied into the step, which runs after this call has moved on.
    // With an empty name the broker makes one up, so later calls need the returned one.
    AmqpWorker::Step step = [channel, n = name.toStdString()](AmqpWorker& w) {
        return w.declareQueue(channel, n);
    };
    auto waiting = request(std::move(step));
    const AmqpReply reply = co_await std::move(waiting);
    co_return QString::fromStdString(reply.text);
}

QCoro::Task<void> AmqpClient::declareExchangePassive(int channel, QString name, QString type) {
    AmqpWorker::Step step = [channel, n = name.toStdString(), t = type.toStdString()](AmqpWorker& w) {
        return w.declareExchangePassive(channel, n, t);
    };
    auto waiting = request(std::move(step));
    co_await std::move(waiting);
}

void AmqpClient::bindQueue(int channel, QString queue, QString exchange, QString routingKey) {
    send([channel, q = queue.toStdString(), e = exchange.toStdString(),
          k = routingKey.toStdString()](AmqpWorker& w) { return w.bindQueue(channel, q, e, k); });
}

QCoro::Task<QString> AmqpClient::consume(int channel, QString queue) {
    AmqpWorker::Step step = [channel, q = queue.toStdString()](AmqpWorker& w) {
        return w.consume(channel, q);
    };
    auto waiting = request(std::move(step));
    const AmqpReply reply = co_await std::move(waiting);
    co_return QString::fromStdString(reply.text);
}

void AmqpClient::cancel(int channel, QString consumerTag) {
    send([channel, t = consumerTag.toStdString()](AmqpWorker& w) { return w.cancel(channel, t); });
}

void AmqpClient::deleteQueue(int channel, QString queue) {
    send([channel, q = queue.toStdString()](AmqpWorker& w) { return w.deleteQueue(channel, q); });
}

void AmqpClient::closeChannel(int channel) {
    send([channel](AmqpWorker& w) { return w.closeChannel(channel); });
}

// Queued behind earlier steps. It does not set hasEnded(), but if a connection was open, a later
// openChannel() fails with "the broker connection has ended: closed".
void AmqpClient::close() {
    send([](AmqpWorker& w) { return w.closeConnection(); });
}

} // namespace platform
