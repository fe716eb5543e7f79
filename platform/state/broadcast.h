#pragma once

#include "platform/async/spawn.h"
#include "platform/log/logger.h"
#include "platform/state/listener_list.h"
#include "platform/state/subscription.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>

namespace platform {

// A stream of events to any number of listeners. add() queues the event on the event
// loop of the thread that made the Broadcast; it is then delivered, in the order of add(),
// to the listeners that were present when it was added and are still subscribed. Nothing
// is buffered for later listeners; events still queued when the Broadcast dies are dropped.
// A listener's exception is logged (the logger must outlive the Broadcast) and does not
// stop the others. The Broadcast may be destroyed by one of its own listeners.
template <class T> class Broadcast {
public:
    explicit Broadcast(Logger& logger, QString name = QStringLiteral("broadcast"))
        : _shared(std::make_shared<Shared>(logger, std::move(name))), _context(new QObject) {}
    Broadcast(const Broadcast&) = delete;
    Broadcast& operator=(const Broadcast&) = delete;
    ~Broadcast() {
        if (_shared->delivering > 0) {
            _context->deleteLater(); // we are inside one of its queued calls
        } else {
            delete _context; // also discards the events still queued
        }
    }

    Subscription listen(std::function<void(const T&)> listener) {
        return _shared->listeners.add(std::move(listener));
    }

    void add(T event) {
        if (_shared->listeners.size() == 0) {
            return; // it would reach no one: only the listeners present now can get it
        }
        const std::uint64_t limit = _shared->listeners.nextId();
        QMetaObject::invokeMethod(
            _context,
            [weak = std::weak_ptr<Shared>(_shared), limit, event = std::move(event)] {
                const auto shared = weak.lock();
                if (!shared) {
                    return;
                }
                ++shared->delivering;
                const auto error = shared->listeners.callBefore(limit, event);
                --shared->delivering;
                if (error) {
                    logFailure(shared->logger, QStringLiteral("listener of ") + shared->name, error);
                }
            },
            Qt::QueuedConnection);
    }

    std::size_t listenerCount() const { return _shared->listeners.size(); }

private:
    struct Shared {
        Shared(Logger& log, QString text) : logger(log), name(std::move(text)) {}
        Logger& logger;
        QString name;
        detail::ListenerList<T> listeners;
        int delivering = 0;
    };

    std::shared_ptr<Shared> _shared;
    QObject* _context;
};

} // namespace platform
