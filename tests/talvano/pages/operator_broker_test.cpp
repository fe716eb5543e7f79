// The operator's notification chain on a real RabbitMQ server, through the home screen
// with the slots the main window fills.
#include "home_fixture.h"

#include "support/rabbitmq_server.h"
#include "talvano/main/main_home_pane_slots.h"
#include "talvano/state/amqp_providers.h"
#include "talvano/state/settings_providers.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/resource.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using testsupport::RabbitMqServer;

// One server for the whole program: it takes seconds to start.
RabbitMqServer& broker() {
    static RabbitMqServer server;
    return server;
}

class BrokerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { broker().stop(); }
};
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new BrokerEnvironment);

pbxrest::DomainSettings busSettings(const QString& rabbitUrl) {
    pbxrest::DomainSettings s;
    s.domainName = QStringLiteral("demo.example");
    s.s112Type = 2;
    s.s112Url = QStringLiteral("https://card");
    s.zendraUrl = QStringLiteral("https://esb");
    s.rabbitUrl = rabbitUrl;
    return s;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class OperatorBrokerTest : public hometest::HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        filledSlots = talvano::mainHomePaneSlots();
    }

    void TearDown() override {
        // Whatever happened, neither the broker password nor its user reached the log.
        for (const QString& line : fixture.log.all) {
            EXPECT_FALSE(line.contains(broker().password())) << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("ciuser"))) << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("default-secret"))) << line.toStdString();
        }
        HomeTest::TearDown();
    }

    void startBroker() {
        QString why;
        ASSERT_TRUE(broker().ensureRunning(&why)) << why.toStdString();
        for (const char* vhost : {RabbitMqServer::vhost, RabbitMqServer::otherVhost}) {
            ASSERT_TRUE(broker().declareTopicExchange(QString::fromLatin1(vhost),
                                                      talvano::operatorExchangeName, &why))
                << why.toStdString();
        }
    }

    // After a sign-out the page goes; the next sign-in shows a new one.
    void showHomeAgain(const QString& user) {
        delete window;
        window = nullptr;
        auto s = apptest::session(user);
        s->isOperator = true;
        signIn(s);
        window = new KeyRecorder;
        window->resize(425, 900);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        home = new talvano::Home(
            *container, [this](const QString& path) { navigations << path; }, window);
        layout->addWidget(home);
        window->show();
        settle();
    }

    platform::AsyncValue<std::optional<talvano::AmqpConsumer>> consumerValue() {
        return container->read(talvano::amqpOperatorMessagesProvider);
    }

    // The consumer once the chain has settled (or none after 15 s).
    std::optional<talvano::AmqpConsumer> waitForConsumer() {
        (void)QTest::qWaitFor(
            [this] {
                const auto value = consumerValue();
                return !value.isLoading() &&
                       (value.hasError() || (value.valueOrNull() && *value.valueOrNull()));
            },
            15000);
        const auto value = consumerValue();
        return value.hasData() ? *value.valueOrNull() : std::nullopt;
    }

    // A consumer on another client than `old` once the chain has been made again (or none after 15 s).
    std::optional<talvano::AmqpConsumer> waitForConsumerAfter(const platform::AmqpClient* old) {
        std::optional<talvano::AmqpConsumer> found;
        (void)QTest::qWaitFor(
            [&] {
                const auto value = consumerValue();
                if (value.hasData() && *value.valueOrNull() &&
                    (*value.valueOrNull())->queue.channel.client.get() != old) {
                    found = *value.valueOrNull();
                }
                return found.has_value();
            },
            15000);
        return found;
    }

    // Until the log has `line` (or 10 s have passed).
    bool waitForLine(const QString& line) {
        return QTest::qWaitFor([&] { return fixture.log.all.contains(line); }, 10000);
    }

    // rabbitmqctl's view once it equals `expected` (the close is sent without waiting), or the last one.
    QStringList consumersBecome(const char* vhost, const QStringList& expected) {
        QStringList seen;
        for (int i = 0; i < 20; ++i) {
            seen = broker().consumers(QString::fromLatin1(vhost));
            if (seen == expected) {
                break;
            }
            QTest::qWait(250);
        }
        return seen;
    }

    int logged(const QString& start) const {
        int n = 0;
        for (const QString& line : fixture.log.all) {
            n += line.startsWith(start) ? 1 : 0;
        }
        return n;
    }
};

} // namespace

using talvano::operatorExchangeName;

TEST_F(OperatorBrokerTest, TheOperatorsQueueIsBoundAndConsumedWithAutomaticAcknowledgement) {
    startBroker();
    showHome(true);
    fetchSettings(busSettings(broker().url(QStringLiteral("ci"))));
    const auto consumer = waitForConsumer();
    ASSERT_TRUE(consumer) << fixture.log.all.join(QLatin1Char('\n')).toStdString();

    const QString queue = QStringLiteral("mq.notify.talvano.100@demo.example");
    EXPECT_EQ(consumer->queue.name, queue);
    EXPECT_FALSE(consumer->consumerTag.isEmpty()) << "the broker chose it";
    // Not durable, not auto-delete, not exclusive, no arguments.
    EXPECT_EQ(
        broker().ctl({"list_queues", "-p", "ci", "name", "durable", "auto_delete", "exclusive", "arguments"}),
        QStringList{queue + "\tfalse\tfalse\tfalse\t[]"});
    EXPECT_TRUE(broker()
                    .ctl({"list_bindings", "-p", "ci", "source_name", "destination_name", "routing_key"})
                    .contains("exch.notify.talvano\t" + queue + "\tnotify.talvano.100@demo.example"));
    // No acknowledgement required: the broker acknowledges on delivery.
    EXPECT_EQ(broker().ctl({"list_consumers", "-p", "ci", "queue_name", "consumer_tag", "ack_required"}),
              QStringList{queue + "\t" + consumer->consumerTag + "\tfalse"});

    // A message for this operator is delivered and gone from the queue; another's is not delivered.
    QString why;
    ASSERT_TRUE(broker().publish("ci", operatorExchangeName, "notify.talvano.100@demo.example", "{}", &why));
    ASSERT_TRUE(broker().publish("ci", operatorExchangeName, "notify.talvano.200@demo.example", "{}", &why));
    platform::AmqpClient& client = *consumer->queue.channel.client;
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.deliveries() == 1; }, 5000));
    EXPECT_EQ(broker().ctl({"list_queues", "-p", "ci", "name", "messages"}), QStringList{queue + "\t0"});
    QTest::qWait(200);
    EXPECT_EQ(client.deliveries(), 1);

    const QStringList expectedLines = {
        QStringLiteral("amqpdbgr rabbitUrl is amqp://127.0.0.1:%1/ci").arg(broker().port()),
        QStringLiteral("amqpdbgr amqpClientProvider creating value with /ci"),
        QStringLiteral("amqpdbgr operatorMessagesChannelProvider creating value"),
        QStringLiteral("amqpdbgr operatorQueueProvider creating value with 100@demo.example"),
        QStringLiteral("amqpdbgr operatorMessagesProvider creating value with"),
    };
    for (const QString& line : expectedLines) {
        EXPECT_TRUE(fixture.log.all.contains(line)) << line.toStdString();
    }
}

TEST_F(OperatorBrokerTest, WithoutUserInformationTheDefaultAccountSignsIn) {
    startBroker();
    showHome(true);
    auto& settings = *container->read(talvano::settingsProvider);
    settings.setBrokerUser(broker().user());
    ASSERT_TRUE(settings.setBrokerPassword(broker().password()));
    fetchSettings(busSettings(QStringLiteral("amqp://127.0.0.1:%1/ci").arg(broker().port())));
    const auto consumer = waitForConsumer();
    ASSERT_TRUE(consumer) << fixture.log.all.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(consumersBecome("ci", {consumer->queue.name + "\tfalse"}),
              QStringList{consumer->queue.name + "\tfalse"});

    // A wrong default password is refused: no consumer, and the failure names no secret.
    settings.setBrokerPassword(QStringLiteral("default-secret"));
    fetchSettings(busSettings(QStringLiteral("amqp://127.0.0.1:%1/ci").arg(broker().port())));
    EXPECT_FALSE(waitForConsumer());
    EXPECT_TRUE(consumerValue().hasError());
    EXPECT_EQ(consumersBecome("ci", {}), QStringList{});
}

TEST_F(OperatorBrokerTest, UpperCaseLettersOfTheAddressReachTheBrokerInLowerCase) {
    startBroker();
    showHome(true);
    // The broker's account and virtual host are lower case; the address is not.
    const QString shouted = QStringLiteral("AMQP://CIUSER:%1@127.0.0.1:%2/CI")
                                .arg(broker().password().toUpper())
                                .arg(broker().port());
    fetchSettings(busSettings(shouted));
    const auto consumer = waitForConsumer();
    ASSERT_TRUE(consumer) << fixture.log.all.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(consumersBecome("ci", {consumer->queue.name + "\tfalse"}),
              QStringList{consumer->queue.name + "\tfalse"});
    for (const QString& line : fixture.log.all) {
        EXPECT_FALSE(line.contains(broker().password(), Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("ciuser"), Qt::CaseInsensitive)) << line.toStdString();
    }
}

TEST_F(OperatorBrokerTest, HostileAddressesAreRefusedWithAReasonAndNoCredentialInAnyLogLine) {
    using namespace Qt::StringLiterals;
    showHome(true);
    const struct {
        const char* name;
        QString text;
        const char* reason;
    } cases[] = {
        {"NUL in the host", u"amqp://bususer:s3cr3t@h\0evil.example:5672/ci"_s,
         "the address holds a control character"},
        {"tab in the host", u"amqp://bususer:s3cr3t@h\tevil.example/ci"_s,
         "the address holds a control character"},
        {"percent in the host", u"amqp://bususer:s3cr3t@127.0.0.1%25lo/ci"_s,
         "the host holds a space, a control character, \":\", \"%\" or \"\\\""},
        {"backslash in the host", u"amqp://bususer:s3cr3t@h\\evil.example/ci"_s,
         "the host holds a space, a control character, \":\", \"%\" or \"\\\""},
        {"NUL after the port's digits", u"amqp://bususer:s3cr3t@127.0.0.1:5672\0/ci"_s,
         "the address holds a control character"},
        {"%FF in the password", u"amqp://bususer:s3cr3t%FF@127.0.0.1/ci"_s,
         "the user name or password is not UTF-8 text once decoded, or holds a NUL"},
        {"no @host", u"amqp://bususer:s3cr3t"_s,
         "the port is not a number from 1 to 65535, or the user information has no \"@host\" after it"},
        {"no @host, with a virtual host", u"amqp://bususer:s3cr3t/ci"_s,
         "the port is not a number from 1 to 65535, or the user information has no \"@host\" after it"},
        {"no @host, with a port", u"amqp://bususer:s3cr3t:5672/ci"_s,
         "the host holds a space, a control character, \":\", \"%\" or \"\\\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = fixture.log.all.size();
        fetchSettings(busSettings(c.text));
        EXPECT_EQ(container->read(talvano::amqpClientProvider), nullptr);
        EXPECT_FALSE(consumerValue().hasError());
        const QStringList lines = fixture.log.all.mid(before);
        EXPECT_TRUE(lines.contains(QStringLiteral("amqpdbgr rabbitUrl is (not a broker address)")))
            << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(
            lines.contains(QStringLiteral("amqpdbgr rabbitUrl refused: ") + QString::fromUtf8(c.reason)))
            << lines.join(QLatin1Char('\n')).toStdString();
    }
    for (const QString& line : fixture.log.all) {
        EXPECT_FALSE(line.contains(QStringLiteral("s3cr3t"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("bususer"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("evil"))) << line.toStdString();
    }
}

TEST_F(OperatorBrokerTest, AMissingExchangeFailsTheQueueAndNoConsumerStarts) {
    startBroker();
    showHome(true);
    fetchSettings(busSettings(broker().url(QStringLiteral("ci-bare"))));
    EXPECT_FALSE(waitForConsumer());
    const auto queue = container->read(talvano::amqpOperatorQueueProvider);
    EXPECT_TRUE(queue.hasError());
    EXPECT_TRUE(consumerValue().hasError()) << "it fails with the queue";
    EXPECT_EQ(broker().consumers("ci-bare"), QStringList{});
    // Only the default exchange's binding, which every queue has (its source has no name).
    QStringList bound = broker().ctl({"list_bindings", "-p", "ci-bare", "source_name", "destination_name"});
    bound.removeIf([](const QString& row) { return row.startsWith(QLatin1Char('\t')); });
    EXPECT_EQ(bound, QStringList{});
    EXPECT_TRUE(home->isVisible());
}

TEST_F(OperatorBrokerTest, NewDomainSettingsCloseTheChainAndMakeItAgain) {
    startBroker();
    showHome(true);
    fetchSettings(busSettings(broker().url(QStringLiteral("ci"))));
    const auto first = waitForConsumer();
    ASSERT_TRUE(first);
    const QString queue = first->queue.name;

    testing::internal::CaptureStdout();
    fetchSettings(busSettings(broker().url(QStringLiteral("ci2"))));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("amqpdbgr trying to CREATE with clean connections..."), std::string::npos);
    const auto second = waitForConsumer();
    ASSERT_TRUE(second);
    EXPECT_NE(second->queue.channel.client, first->queue.channel.client) << "a new client";
    // The old queue is deleted with its consumer; the new one is consumed on the new virtual host.
    EXPECT_EQ(consumersBecome("ci", {}), QStringList{});
    EXPECT_EQ(broker().ctl({"list_queues", "-p", "ci", "name"}), QStringList{});
    EXPECT_EQ(broker().consumers("ci2"), QStringList{queue + "\tfalse"});

    // The same settings again: the queue is made anew, one consumer again.
    fetchSettings(busSettings(broker().url(QStringLiteral("ci2"))));
    const auto third = waitForConsumer();
    ASSERT_TRUE(third);
    EXPECT_NE(third->consumerTag, second->consumerTag);
    EXPECT_EQ(consumersBecome("ci2", {queue + "\tfalse"}), QStringList{queue + "\tfalse"});
}

TEST_F(OperatorBrokerTest, SignOutSignInAsAnotherOperatorAndQuitEachCloseThePreviousChain) {
    startBroker();
    showHome(true);
    fetchSettings(busSettings(broker().url(QStringLiteral("ci"))));
    ASSERT_TRUE(waitForConsumer());
    const QString first = QStringLiteral("mq.notify.talvano.100@demo.example");
    ASSERT_EQ(broker().consumers("ci"), QStringList{first + "\tfalse"});

    signIn(nullptr);
    settle();
    EXPECT_EQ(consumersBecome("ci", {}), QStringList{}) << "signed out";

    showHomeAgain(QStringLiteral("200"));
    fetchSettings(busSettings(broker().url(QStringLiteral("ci"))));
    const auto second = waitForConsumer();
    ASSERT_TRUE(second);
    const QString other = QStringLiteral("mq.notify.talvano.200@demo.example");
    EXPECT_EQ(second->queue.name, other);
    EXPECT_EQ(consumersBecome("ci", {other + "\tfalse"}), QStringList{other + "\tfalse"})
        << "only the second operator's consumer";

    // Quitting ends the window's container and with it the connection.
    delete window;
    window = nullptr;
    container.reset();
    EXPECT_EQ(consumersBecome("ci", {}), QStringList{}) << "after quitting";
}

TEST_F(OperatorBrokerTest, AServerThatSaysNothingNeitherFreezesTheWindowNorHoldsTheChain) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> accepted;
    QObject::connect(&silent, &QTcpServer::newConnection,
                     [&] { accepted << silent.nextPendingConnection(); });
    showHome(true, QStringLiteral("en"),
             {talvano::amqpDeadlineProvider.overrideWithValue(std::chrono::milliseconds(1000))});

    QElapsedTimer clock;
    clock.start();
    fetchSettings(
        busSettings(QStringLiteral("amqp://u:silent-secret@127.0.0.1:%1/ci").arg(silent.serverPort())));
    // The event loop keeps turning while the broker is waited for.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    const bool settledInTime = QTest::qWaitFor(
        [this] {
            const auto channel = container->read(talvano::amqpOperatorMessagesChannelProvider);
            return !channel.isLoading();
        },
        8000);
    tick.stop();
    EXPECT_TRUE(settledInTime);
    EXPECT_FALSE(accepted.isEmpty()) << "the connection was accepted";
    EXPECT_TRUE(container->read(talvano::amqpOperatorMessagesChannelProvider).hasError())
        << "the deadline ended it";
    EXPECT_TRUE(consumerValue().hasError());
    EXPECT_LT(clock.elapsed(), 6000);
    EXPECT_GT(ticks, static_cast<int>(clock.elapsed() / 20 / 3)) << "the window went on";
    for (const QString& line : fixture.log.all) {
        EXPECT_FALSE(line.contains(QStringLiteral("silent-secret"))) << line.toStdString();
    }
}

TEST_F(OperatorBrokerTest, ABrokerThatClosesTheConnectionGetsTheQueueBackAfterASecondUntilSignOut) {
    startBroker();
    showHome(true);
    fetchSettings(busSettings(broker().url(QStringLiteral("ci"))));
    const auto first = waitForConsumer();
    ASSERT_TRUE(first);
    const QString queue = first->queue.name;
    const QString retryIn1s = QStringLiteral("amqpdbgr broker chain failed, made again in 1000 ms");
    const QString made = QStringLiteral("amqpdbgr amqpClientProvider creating value with /ci");
    ASSERT_EQ(logged(made), 1);

    QString why;
    ASSERT_TRUE(broker().closeConnections(&why)) << why.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->queue.channel.client->hasEnded(); }, 10000));
    EXPECT_EQ(logged(QStringLiteral("amqpdbgr broker connection ended: 320 CONNECTION_FORCED")), 1)
        << fixture.log.all.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(waitForLine(retryIn1s));
    clock().advance(999ms);
    settle();
    EXPECT_EQ(logged(made), 1) << "not before the second is up";
    clock().advance(1ms);
    const auto second = waitForConsumerAfter(first->queue.channel.client.get());
    ASSERT_TRUE(second) << fixture.log.all.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(logged(made), 2);
    EXPECT_EQ(second->queue.name, queue);
    EXPECT_EQ(consumersBecome("ci", {queue + "\tfalse"}), QStringList{queue + "\tfalse"});

    // A delivery on the new consumer is logged by routing key and size, never with its body.
    ASSERT_TRUE(broker().publish("ci", operatorExchangeName, "notify.talvano.100@demo.example",
                                 "{\"note\":\"body-text\"}", &why));
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->queue.channel.client->deliveries() == 1; }, 5000));
    EXPECT_TRUE(fixture.log.all.contains(
        "amqpdbgr delivery with routing key notify.talvano.100@demo.example, 20 bytes"))
        << fixture.log.all.join(QLatin1Char('\n')).toStdString();
    for (const QString& line : fixture.log.all) {
        EXPECT_FALSE(line.contains(QStringLiteral("body-text"))) << line.toStdString();
    }

    // The consumer that came back made the wait one second again; signing out meanwhile
    // stops the retry for good.
    ASSERT_TRUE(broker().closeConnections(&why)) << why.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->queue.channel.client->hasEnded(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged(retryIn1s) == 2; }, 10000));
    signIn(nullptr);
    settle();
    clock().advance(std::chrono::minutes(5));
    settle();
    QTest::qWait(200);
    EXPECT_EQ(logged(made), 2) << fixture.log.all.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(broker().ctl({"list_connections", "user"}), QStringList{});
}

// Last: it stops the server (a later test would start it again). The node's stop and start
// take about 10 s; the retries run on the test's clock.
TEST_F(OperatorBrokerTest, ABrokerThatRestartsGetsTheQueueAndItsConsumerBackWithinTheBackOff) {
    startBroker();
    showHome(true);
    fetchSettings(busSettings(broker().url(QStringLiteral("ci"))));
    const auto first = waitForConsumer();
    ASSERT_TRUE(first);
    const QString queue = first->queue.name;
    platform::AmqpClient& client = *first->queue.channel.client;
    const QString made = QStringLiteral("amqpdbgr amqpClientProvider creating value with /ci");

    broker().stopNode();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.hasEnded(); }, 15000));
    // Neither a busy loop nor a second line afterwards.
    const double before = cpuSeconds();
    QTest::qWait(1000);
    EXPECT_LT(cpuSeconds() - before, 0.3);
    EXPECT_EQ(logged(QStringLiteral("amqpdbgr broker connection ended: ")), 1)
        << fixture.log.all.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(logged(QStringLiteral("amqpdbgr broker connection ended: 320 CONNECTION_FORCED")), 1);

    // While the broker is away each attempt fails at once and the wait doubles up to a minute.
    EXPECT_EQ(logged(QStringLiteral("amqpdbgr broker chain failed, made again in 1000 ms")), 1);
    std::chrono::milliseconds previous{1000};
    for (const int ms : {2000, 4000, 8000, 16000, 32000, 60000, 60000}) {
        const QString line = QStringLiteral("amqpdbgr broker chain failed, made again in %1 ms").arg(ms);
        const int seen = logged(line);
        const int attempts = logged(made);
        clock().advance(previous - 1ms);
        settle();
        EXPECT_EQ(logged(made), attempts) << "not before the wait is over";
        clock().advance(1ms);
        ASSERT_TRUE(QTest::qWaitFor([&] { return logged(line) == seen + 1; }, 10000))
            << line.toStdString() << "\n"
            << fixture.log.all.join(QLatin1Char('\n')).toStdString();
        previous = std::chrono::milliseconds(ms);
    }
    EXPECT_TRUE(home->isVisible());

    // Back on the same port, the broker has lost the queue; the next attempt declares it again.
    startBroker();
    ASSERT_EQ(broker().ctl({"list_queues", "-p", "ci", "name"}), QStringList{});
    clock().advance(60000ms);
    const auto second = waitForConsumerAfter(&client);
    ASSERT_TRUE(second) << fixture.log.all.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(second->queue.name, queue);
    EXPECT_EQ(consumersBecome("ci", {queue + "\tfalse"}), QStringList{queue + "\tfalse"});
    EXPECT_TRUE(broker()
                    .ctl({"list_bindings", "-p", "ci", "source_name", "destination_name", "routing_key"})
                    .contains("exch.notify.talvano\t" + queue + "\tnotify.talvano.100@demo.example"));
}
