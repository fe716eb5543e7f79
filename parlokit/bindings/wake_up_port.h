#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace parlokit {

// The UI thread's end of the event pump. The wait worker posts small integers
// (1: callbacks are queued, 0: the engine stopped); each one is handled as one
// event of the UI thread's loop, in the order posted.
class WakeUpPort : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(int)>;
    explicit WakeUpPort(Handler handler, QObject* parent = nullptr);
    ~WakeUpPort() override;

    // Thread-safe; the message is queued to the port's thread.
    void post(int message);
    // Stops delivering messages that are still queued.
    void close();

signals:
    // After a message was handled.
    void received(int message);

private:
    void deliver(int message);

    Handler _handler;
    std::shared_ptr<std::atomic<bool>> _alive = std::make_shared<std::atomic<bool>>(true);
};

} // namespace parlokit
