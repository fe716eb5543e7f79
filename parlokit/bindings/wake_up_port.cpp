/*
 * Carries integers to the port's own thread as queued Qt calls, where deliver() runs the handler
 * and then emits received().
 */
#include "parlokit/bindings/wake_up_port.h"

#include <QMetaObject>

namespace parlokit {

WakeUpPort::WakeUpPort(Handler handler, QObject* parent) : QObject(parent), _handler(std::move(handler)) {}

WakeUpPort::~WakeUpPort() {
    close();
}

void WakeUpPort::post(int message) {
    QMetaObject::invokeMethod(
        this,
        [this, alive = _alive, message] {
            // Read when the call runs, not when it was posted, so close() also drops waiting
            // messages.
            if (alive->load())
                deliver(message);
        },
        Qt::QueuedConnection);
}

void WakeUpPort::close() {
    _alive->store(false);
}

void WakeUpPort::deliver(int message) {
    if (_handler)
        _handler(message);
    emit received(message);
}

} // namespace parlokit
