#pragma once

#include "platform/channels/platform_error.h"
#include "platform/json/json_instances.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace platform {

class ChannelHub;

// What a plug-in pushes events into. Each push reaches, from the event loop,
// the listeners present when it was pushed. A sink of a cancelled stream (or
// a default-constructed one) drops everything.
class EventSink {
public:
    EventSink() = default;

    void success(nlohmann::ordered_json event) const;
    void error(PlatformError error) const;
    void error(QString code, QString message = {}, nlohmann::ordered_json details = nullptr) const;

    // False once the stream this sink was made for has been cancelled.
    bool isActive() const;

private:
    friend class ChannelHub;
    EventSink(std::weak_ptr<ChannelHub> hub, QString channel, std::uint64_t generation);

    std::weak_ptr<ChannelHub> _hub;
    QString _channel;
    std::uint64_t _generation = 0;
};

} // namespace platform
