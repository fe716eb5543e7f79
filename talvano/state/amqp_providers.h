#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/amqp/amqp_client.h"
#include "platform/state/state.h"
#include "talvano/models/authorization_data.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace talvano {

// The operator's notification chain on the message broker: a client from the domain
// settings' broker address, a channel on it, the operator's queue bound to the
// notification exchange, and a consumer that takes (and drops) what arrives.
struct AmqpChannel {
    std::shared_ptr<platform::AmqpClient> client;
    int number = 0;
    bool operator==(const AmqpChannel&) const = default;
};

struct AmqpQueue {
    AmqpChannel channel;
    QString name;
    bool operator==(const AmqpQueue&) const = default;
};

struct AmqpConsumer {
    AmqpQueue queue;
    QString consumerTag;
    bool operator==(const AmqpConsumer&) const = default;
};

inline const QString operatorExchangeName = QStringLiteral("exch.notify.talvano");

// "<user>@<domain>" of the session, which names the queue and its routing key.
QString operatorBrokerId(const AuthorizationData& session);
QString operatorQueueName(const AuthorizationData& session);
QString operatorRoutingKey(const AuthorizationData& session);

// How long any one broker step may take.
inline const platform::Provider<std::chrono::milliseconds> amqpDeadlineProvider{
    "amqpDeadlineProvider", [](platform::Ref&) { return std::chrono::milliseconds(5000); }};

// After the chain fails or the broker ends its connection, the chain is made again after
// `first`, then after twice the previous wait, up to `cap`; a consumer that starts makes
// the next wait `first` again. Only while a session lasts.
struct AmqpRetryDelays {
    std::chrono::milliseconds first{1000};
    std::chrono::milliseconds cap{60000};
    bool operator==(const AmqpRetryDelays&) const = default;
};
inline const platform::Provider<AmqpRetryDelays> amqpRetryDelaysProvider{
    "amqpRetryDelaysProvider", [](platform::Ref&) { return AmqpRetryDelays{}; }};

// Null without a session, loaded domain settings or a usable broker address.
extern const platform::Provider<std::shared_ptr<platform::AmqpClient>> amqpClientProvider;
extern const platform::FutureProvider<std::optional<AmqpChannel>> amqpOperatorMessagesChannelProvider;
extern const platform::FutureProvider<std::optional<AmqpQueue>> amqpOperatorQueueProvider;
extern const platform::FutureProvider<std::optional<AmqpConsumer>> amqpOperatorMessagesProvider;

// Cancels the consumer, deletes the queue, closes the channel and the client, each only
// when present and without waiting, then discards the client so that the chain is made
// again from the current domain settings and session.
void rebuildOperatorBroker(platform::ProviderContainer& container);

// Keeps the four holders and their retries alive until the subscription goes.
platform::Subscription keepOperatorBroker(platform::ProviderContainer& container);

} // namespace talvano
