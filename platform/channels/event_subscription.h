#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace platform {

class ChannelHub;

// One listener of an event channel. Cancelling (or destroying) it stops the
// delivery to this listener, also of events already queued for it.
class EventSubscription {
public:
    EventSubscription() = default;
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;
    EventSubscription(EventSubscription&& other) noexcept;
    EventSubscription& operator=(EventSubscription&& other) noexcept;
    ~EventSubscription();

    void cancel();
    bool isActive() const;

private:
    friend class EventChannel;
    EventSubscription(std::weak_ptr<ChannelHub> hub, QString channel, std::uint64_t id);

    std::weak_ptr<ChannelHub> _hub;
    QString _channel;
    std::uint64_t _id = 0;
};

} // namespace platform
