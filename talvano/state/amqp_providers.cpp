/*
 * Keeps the operator's connection to the message broker as a chain of providers: client, channel,
 * queue, consumer. Each link watches the one before it, so invalidating the client rebuilds
 * everything after it. A link with nothing to build on settles empty, while a failure is passed
 * down as an error. At the end of the chain a reconnect helper watches the consumer and
 * invalidates the client after a growing delay. A change of session closes the old chain in
 * reverse order and starts it afresh.
 */
#include "talvano/state/amqp_providers.h"

#include "platform/amqp/amqp_address.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/domain_providers.h"
#include "talvano/state/queued_hop.h"
#include "talvano/state/settings_providers.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace talvano {

namespace {

using ChannelValue = platform::AsyncValue<std::optional<AmqpChannel>>;
using QueueValue = platform::AsyncValue<std::optional<AmqpQueue>>;
using ConsumerValue = platform::AsyncValue<std::optional<AmqpConsumer>>;

// The value a holder waits for: a rebuild follows the end of a load, so a build that
// saw the holder loading only waits for that and leaves the work to the next build.
template <class T, class P>
QCoro::Task<std::optional<T>> settled(platform::Ref& ref, const P& provider,
                                      const platform::AsyncValue<std::optional<T>>& value) {
    // Rethrowing carries the failure of an earlier link down to the consumer, where the reconnect
    // helper sees it.
    if (value.hasError()) {
        std::rethrow_exception(value.error());
    }
    if (!value.isLoading()) {
        co_return *value.valueOrNull();
    }
    // The loaded value is dropped on purpose. Example: the queue is built while the channel loads,
    // waits here and returns nothing; the finished channel then triggers a second queue build,
    // which finds the value ready and declares the queue. Using the value here as well would
    // declare it twice.
    try {
        auto loading = ref.future(provider);
        (void)co_await std::move(loading);
    } catch (...) {
        // The next build sees the failure.
    }
    co_await QueuedHop{}; // by then this build has made way for the next
    co_return std::nullopt;
}

// Closing steps of the chain, each only when present; failures are the client's to ignore.
template <class Reader> void closeChain(Reader& reader) {
    // Goes from the consumer back to the client, since each step needs the connection and channel
    // that later steps close. The `contains` checks keep the closing from building a link that was
    // never made.
    if (reader.contains(amqpOperatorMessagesProvider)) {
        const ConsumerValue consumer = reader.read(amqpOperatorMessagesProvider);
        if (const auto* held = consumer.valueOrNull(); held && *held) {
            const AmqpConsumer& c = **held;
            c.queue.channel.client->cancel(c.queue.channel.number, c.consumerTag);
        }
    }
    if (reader.contains(amqpOperatorQueueProvider)) {
        const QueueValue queue = reader.read(amqpOperatorQueueProvider);
        if (const auto* held = queue.valueOrNull(); held && *held) {
            const AmqpQueue& q = **held;
            q.channel.client->deleteQueue(q.channel.number, q.name);
        }
    }
    if (reader.contains(amqpOperatorMessagesChannelProvider)) {
        const ChannelValue channel = reader.read(amqpOperatorMessagesChannelProvider);
        if (const auto* held = channel.valueOrNull(); held && *held) {
            (*held)->client->closeChannel((*held)->number);
        }
    }
    if (reader.contains(amqpClientProvider)) {
        if (const auto client = reader.read(amqpClientProvider)) {
            client->close();
        }
    }
    // Comes last, after the old values have been read and closed. The links that watch the client
    // are rebuilt from here.
    reader.invalidate(amqpClientProvider);
}

// The previous user's chain is closed when the session ends or changes.
const platform::Provider<bool> amqpSessionWatchProvider{
    "amqpSessionWatchProvider", [](platform::Ref& ref) {
        // Compares the pointers, so a new session object counts as a change even for the same
        // user. Signing in from no session closes nothing, as `previous` is then null.
        ref.listen(authorizationDataProvider, [&ref](const std::shared_ptr<AuthorizationData>& previous,
                                                     const std::shared_ptr<AuthorizationData>& next) {
            if (previous && previous != next) {
                closeChain(ref);
            }
        });
        return true;
    }};

platform::AmqpConnectionSettings connectionSettings(platform::Ref& ref,
                                                    const platform::AmqpAddress& address) {
    platform::AmqpConnectionSettings settings;
    settings.host = address.host.toStdString();
    settings.port = address.port;
    settings.tls = address.tls;
    settings.virtualHost = address.virtualHost.toStdString();
    settings.deadline = ref.read(amqpDeadlineProvider);
    // The address counts only when it has both a user and a password; with one of them missing,
    // the stored account is used instead.
    if (address.user && address.password) {
        settings.user = address.user->toStdString();
        settings.password = address.password->toStdString();
        return settings;
    }
    // The default account of the settings; a window without them has none.
    try {
        const auto stored = ref.read(settingsProvider);
        settings.user = stored->brokerUser().toStdString();
        settings.password = stored->brokerPassword().toStdString();
    } catch (const std::exception&) {
    }
    return settings;
}

// A null client means there is nothing to connect to: no session, no address, or one that can't be
// parsed. The later links then settle empty without an error, so no retry is scheduled. The domain
// settings and the session are read, not watched, so a new client takes an invalidation.
std::shared_ptr<platform::AmqpClient> makeClient(platform::Ref& ref) {
    (void)ref.read(amqpSessionWatchProvider);
    const DomainSettingsValue value = ref.read(domainSettingsProvider);
    const auto* held = value.hasData() ? value.valueOrNull() : nullptr;
    const QString url = held && *held ? (*held)->rabbitUrl : QString();
    ref.logger().info(QStringLiteral("amqpdbgr rabbitUrl is ") +
                      (url.isEmpty() ? QString() : platform::loggableAmqpAddress(url)));
    if (url.isEmpty() || !ref.read(authorizationDataProvider)) {
        return nullptr;
    }
    // `why` is filled by the parser and goes to the log; the address itself is not written there.
    QString why;
    const auto address = platform::AmqpAddress::parse(url, &why);
    if (!address) {
        ref.logger().warning(QStringLiteral("amqpdbgr rabbitUrl refused: ") + why);
        return nullptr;
    }
    ref.logger().info(QStringLiteral("amqpdbgr amqpClientProvider creating value with ") + address->path);
    auto client = std::make_shared<platform::AmqpClient>(connectionSettings(ref, *address), ref.logger());
    // Also when a value of the chain outlives this build (the window's end, a rebuild).
    ref.onDispose([weak = std::weak_ptr(client)] {
        if (const auto held = weak.lock()) {
            held->close();
        }
    });
    return client;
}

// The client is taken by value, so the coroutine keeps it alive while the channel opens, and the
// returned channel keeps it alive afterwards.
QCoro::Task<std::optional<AmqpChannel>> openChannel(platform::Ref& ref,
                                                    std::shared_ptr<platform::AmqpClient> client) {
    if (!client) {
        co_return std::nullopt;
    }
    auto opening = client->openChannel();
    const int number = co_await std::move(opening);
    ref.logger().info(QStringLiteral("amqpdbgr operatorMessagesChannelProvider creating value"));
    co_return AmqpChannel{client, number};
}

QCoro::Task<std::optional<AmqpQueue>> declareQueue(platform::Ref& ref, ChannelValue channelValue,
                                                   std::shared_ptr<AuthorizationData> session) {
    auto waiting = settled<AmqpChannel>(ref, amqpOperatorMessagesChannelProvider, channelValue);
    const std::optional<AmqpChannel> channel = co_await std::move(waiting);
    // The session is the one read when this build began. The wait may have outlasted the build, so
    // `disposed` is tested before `ref` is used again.
    if (!session || !channel || ref.disposed()) {
        co_return std::nullopt;
    }
    ref.logger().info(QStringLiteral("amqpdbgr operatorQueueProvider creating value with ") +
                      operatorBrokerId(*session));
    platform::AmqpClient& client = *channel->client;
    auto declaring = client.declareQueue(channel->number, operatorQueueName(*session));
    const QString name = co_await std::move(declaring);
    // A passive declaration creates nothing; it fails when the exchange does not exist, and that
    // failure ends this build before the binding.
    auto exchange =
        client.declareExchangePassive(channel->number, operatorExchangeName, QStringLiteral("topic"));
    co_await std::move(exchange);
    // Binds the name the broker returned, which is also the name kept for consuming and for
    // deleting the queue later.
    client.bindQueue(channel->number, name, operatorExchangeName, operatorRoutingKey(*session));
    co_return AmqpQueue{*channel, name};
}

QCoro::Task<std::optional<AmqpConsumer>> startConsumer(platform::Ref& ref, QueueValue queueValue) {
    auto waiting = settled<AmqpQueue>(ref, amqpOperatorQueueProvider, queueValue);
    const std::optional<AmqpQueue> queue = co_await std::move(waiting);
    // No queue yet, or a build already replaced: return empty and leave the consuming to a later
    // build.
    if (!queue || ref.disposed()) {
        co_return std::nullopt;
    }
    auto consuming = queue->channel.client->consume(queue->channel.number, queue->name);
    const QString tag = co_await std::move(consuming);
    ref.logger().info(QStringLiteral("amqpdbgr operatorMessagesProvider creating value with"));
    co_return AmqpConsumer{*queue, tag};
}

// Makes the chain again, later and later, while it fails or after the broker ended its
// connection; the session's end or change stops what is pending.
class Reconnect : public std::enable_shared_from_this<Reconnect> {
public:
    Reconnect(platform::Ref& ref, AmqpRetryDelays delays) : _ref(ref), _delays(delays), _next(delays.first) {}

    // Tells three cases apart: an error schedules a retry, a loading or empty value is left alone,
    // and a running consumer resets the delay and is watched for the end of its connection.
    void consumerChanged(const ConsumerValue& value) {
        if (value.hasError()) {
            retryLater();
            return;
        }
        const auto* held = value.hasData() ? value.valueOrNull() : nullptr;
        if (!held || !*held) {
            return;
        }
        _next = _delays.first;
        const std::shared_ptr<platform::AmqpClient>& client = (*held)->queue.channel.client;
        // The connection may have ended between the consumer's start and this call, so that is
        // checked before waiting for the end.
        if (client->hasEnded()) {
            retryLater();
            return;
        }
        // The client may outlive this helper, so the callback holds it weakly and does nothing
        // once it is gone.
        client->whenEnded([weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                self->retryLater();
            }
        });
    }

    // Drops the pending retry and puts the delay back to its start, so the next session does not
    // inherit a long wait.
    void stop() {
        _timer.cancel();
        _next = _delays.first;
    }

private:
    void retryLater() {
        // One retry at a time: the error and the ended connection may both report the same
        // failure, and the second report must not double the delay again. Without a session there
        // is no chain to make.
        if (_timer.isActive() || _ref.disposed() || !_ref.read(authorizationDataProvider)) {
            return;
        }
        _ref.logger().info(
            QStringLiteral("amqpdbgr broker chain failed, made again in %1 ms").arg(_next.count()));
        // Invalidating the client is enough, as the other links follow it by watching.
        _timer = _ref.timers().oneShot(_next, [this] { _ref.invalidate(amqpClientProvider); });
        // The delay doubles up to the cap and is reset only by a working consumer or by `stop`.
        // With a first delay of 1 s and a cap of 5 s the waits are 1, 2, 4, 5 and 5 s.
        _next = std::min(_next * 2, _delays.cap);
    }

    platform::Ref& _ref;
    const AmqpRetryDelays _delays;
    std::chrono::milliseconds _next;
    platform::Timer _timer;
};

// The handlers hold the helper weakly; the provider's value is what keeps it alive. Disposal stops
// it, so no timer fires into a provider that is gone.
const platform::Provider<std::shared_ptr<Reconnect>> amqpReconnectProvider{
    "amqpReconnectProvider", [](platform::Ref& ref) {
        auto reconnect = std::make_shared<Reconnect>(ref, ref.read(amqpRetryDelaysProvider));
        ref.onDispose([weak = std::weak_ptr(reconnect)] {
            if (const auto held = weak.lock()) {
                held->stop();
            }
        });
        ref.listen(authorizationDataProvider,
                   [weak = std::weak_ptr(reconnect)](const std::shared_ptr<AuthorizationData>& previous,
                                                     const std::shared_ptr<AuthorizationData>& next) {
                       if (const auto held = weak.lock(); held && previous != next) {
                           held->stop();
                       }
                   });
        // Fires at once as well, so a consumer that already runs or has already failed is handled
        // without waiting for its next change.
        ref.listen(amqpOperatorMessagesProvider,
                   [weak = std::weak_ptr(reconnect)](const ConsumerValue&, const ConsumerValue& next) {
                       if (const auto held = weak.lock()) {
                           held->consumerChanged(next);
                       }
                   },
                   {.fireImmediately = true});
        return reconnect;
    }};

} // namespace

// User "ivan" in the domain "pbx1" gives "ivan@pbx1". The queue becomes
// "mq.notify.talvano.ivan@pbx1" and its routing key "notify.talvano.ivan@pbx1", so both names
// differ per operator.
QString operatorBrokerId(const AuthorizationData& session) {
    return session.userName + QLatin1Char('@') + session.domainName;
}

QString operatorQueueName(const AuthorizationData& session) {
    return QStringLiteral("mq.notify.talvano.") + operatorBrokerId(session);
}

QString operatorRoutingKey(const AuthorizationData& session) {
    return QStringLiteral("notify.talvano.") + operatorBrokerId(session);
}

const platform::Provider<std::shared_ptr<platform::AmqpClient>> amqpClientProvider{"amqpClientProvider",
                                                                                   makeClient};

const platform::FutureProvider<std::optional<AmqpChannel>> amqpOperatorMessagesChannelProvider{
    "amqpOperatorMessagesChannelProvider",
    [](platform::Ref& ref) { return openChannel(ref, ref.watch(amqpClientProvider)); }};

const platform::FutureProvider<std::optional<AmqpQueue>> amqpOperatorQueueProvider{
    "amqpOperatorQueueProvider", [](platform::Ref& ref) {
        // Read, not watched: a change of session reaches the queue through the invalidated client,
        // after the old chain has been closed.
        const auto session = ref.read(authorizationDataProvider);
        return declareQueue(ref, ref.watch(amqpOperatorMessagesChannelProvider), session);
    }};

const platform::FutureProvider<std::optional<AmqpConsumer>> amqpOperatorMessagesProvider{
    "amqpOperatorMessagesProvider",
    [](platform::Ref& ref) { return startConsumer(ref, ref.watch(amqpOperatorQueueProvider)); }};

// Stops the pending retry first, or its timer would invalidate the new client a second time. The
// helper is looked up only if it exists, so this call does not create it.
void rebuildOperatorBroker(platform::ProviderContainer& container) {
    if (container.contains(amqpReconnectProvider)) {
        container.read(amqpReconnectProvider)->stop();
    }
    closeChain(container);
}

// The listeners do nothing themselves; they are there to hold the links and the reconnect helper
// in use. The returned subscription owns them all together, and ending it clears the list and
// releases them.
platform::Subscription keepOperatorBroker(platform::ProviderContainer& container) {
    auto held = std::make_shared<std::vector<platform::Subscription>>();
    held->push_back(
        container.listen(amqpClientProvider, [](const std::shared_ptr<platform::AmqpClient>&) {}));
    held->push_back(container.listen(amqpOperatorMessagesChannelProvider, [](const ChannelValue&) {}));
    held->push_back(container.listen(amqpOperatorQueueProvider, [](const QueueValue&) {}));
    held->push_back(container.listen(amqpOperatorMessagesProvider, [](const ConsumerValue&) {}));
    held->push_back(container.listen(amqpReconnectProvider, [](const std::shared_ptr<Reconnect>&) {}));
    return platform::Subscription([held] { held->clear(); });
}

} // namespace talvano
