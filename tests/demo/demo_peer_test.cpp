// The demo's colleagues (talvano_demo_peer, as scripts/demo starts it) against a signed-in main
// window of the application: the peer reads and writes the SIP text messages through the
// control socket of this process's engine stand-in and sends the bytes through the test relay.
#include "platform/json/ordered_json.h"

#include "fixtures/test_relay/test_relay.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"
#include "platform/json/json_text.h"
#include "platform/store/key_file_provider.h"
#include "support/app_hub.h"
#include "support/engine_stand_in.h"
#include "support/run_task.h"
#include "support/test_env.h"
#include "talvano/main/app_instance.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/file_transfer_manager_notifier.h"
#include "talvano/state/file_transfer_notifier.h"
#include "talvano/state/settings_providers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using talvano::FileTarget;
using talvano::FileTransferState;
using talvano::FileTransferType;
using testsupport::drainEvents;

namespace {

const QString domain = QStringLiteral("demo.talvano.test");

// The login goes into name and the readable name into displayName. Transfers are looked up by
// login, so the two must not be swapped.
talvano::Contact colleague(std::int64_t id, const QString& login, const QString& name) {
    talvano::Contact contact;
    contact.id = id;
    contact.contactType = talvano::ContactType::domainUsers;
    contact.displayName = name;
    contact.domainName = domain;
    contact.name = login;
    return contact;
}

// The marker text keeps a file that could not be opened from looking like an empty one, and it
// shows up in the failure message.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class DemoPeerTest : public ::testing::Test {
protected:
    // Builds the scene in the order its parts depend on each other: relay and application first,
    // then the scenario, session and contacts, then the engine and its registration. The peer
    // starts last, because it needs the control socket and a user who can receive its offer.
    void SetUp() override {
        parlosim_reset();
        ASSERT_TRUE(relay.listen());
        ASSERT_TRUE(socketDir.isValid());
        QDir().mkpath(downloads);
        auto hooks = std::make_shared<talvano::AppHooks>();
        hooks->applicationSupport = support;
        hooks->version = QStringLiteral("1.0.0");
        hooks->storeKeys = [](const talvano::AppData& folders, platform::Logger& log) {
            return std::make_unique<platform::KeyFileProvider>(folders.appData + QStringLiteral("/keys/k"),
                                                               log);
        };
        // A request to quit must not end the test process.
        hooks->exit = [](int) {};
        hooks->desktop = talvano::DesktopServices{};
        // A window without a page gets an empty widget; its parent, the window, deletes it.
        hooks->rootView = [](const talvano::RootViewContext& context) -> QWidget* {
            return context.page ? context.page : new QWidget(context.window);
        };
        hub = testsupport::appHub(hooks, instances);
        hub->startMain({QStringLiteral("talvano")});
        // Waits for the instance to exist and to report itself started, because everything below
        // uses its container.
        ASSERT_TRUE(QTest::qWaitFor([&] { return instances.count(0) && instances[0]->started(); }, 5000));
        // The demo's engine scenario names the control socket the peer talks through.
        const std::string yaml = "engine:\n  controlSocket: \"" + control.toStdString() +
                                 "\"\n  waitTimeoutMs: 10\nregistration:\n  delayMs: 0\n";
        // Has to be on disk before initParlo below brings up the engine that uses it.
        ASSERT_TRUE(testsupport::writeEngineScenario(instances[0]->engineInstance()->appStorage.appData,
                                                     yaml.c_str()));
        auto& c = container();
        // Put together by hand, as no server answers a sign-in here. The proxy is the relay whose
        // address the peer also receives, so both ends meet there.
        auto session = std::make_shared<talvano::AuthorizationData>();
        session->userName = QStringLiteral("demo");
        session->userDisplayName = QStringLiteral("Alex Morgan");
        session->domainName = domain;
        session->applicationProxy = relay.address();
        c.notifier(talvano::authorizationDataProvider).setState(session);
        (void)c.read(talvano::appStateControllerProvider); // installs the main window's service
        // No PBX here: once the books have given up loading, the cache holds the two colleagues.
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.read(talvano::allContactsProvider).hasData(); }, 10000));
        c.notifier(talvano::persistentContactsCacheProvider)
            .setState(QList<talvano::Contact>{
                colleague(205, QStringLiteral("smirnova"), QStringLiteral("Анна Смирнова")),
                colleague(207, QStringLiteral("jmiller"), QStringLiteral("Julia Miller"))});
        // Received files go into the test's own folder, where the test looks for them.
        c.read(talvano::settingsProvider)->setDownloadsPath(downloads);

        // Signed in: the engine runs with the user's account, as after the sign-in page.
        ASSERT_EQ(c.notifier(talvano::appStateControllerProvider).initParlo(),
                  talvano::ParloLoadStatus::active);
        // Starts from the SIP template and overwrites just the user and the host, so the other
        // account settings keep their template values.
        parlokit::StringMap details =
            parlokit::ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
        details[QStringLiteral("Account.username")] = QStringLiteral("demo");
        details[QStringLiteral("Account.hostname")] = domain;
        c.notifier(parlokit::appConfStateProvider).addAccount(details);
        parlokit::ConfigurationController::sendRegister(parlokit::fixedAccountId(), true);
        // The peer makes its offer shortly after it starts, so it is not launched until the
        // account is registered.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return c.read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId()).state ==
                       QLatin1String("REGISTERED");
            },
            5000));

        // The peer's errors appear in the test's own output, while its ordinary output is dropped.
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.setStandardOutputFile(QProcess::nullDevice());
        peer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/" DEMO_PEER_PROGRAM),
                   {QStringLiteral("--control-socket"), control, QStringLiteral("--relay"), relay.address(),
                    QStringLiteral("--folder"), peerFolder, QStringLiteral("--offer-after-ms"),
                    QStringLiteral("500")});
        ASSERT_TRUE(peer.waitForStarted(5000));
    }
    // The peer goes first, since it talks to the engine in this process. Then the application is
    // destroyed, its remaining events are processed, and only after that is the engine reset.
    void TearDown() override {
        peer.kill();
        peer.waitForFinished(5000);
        hub.reset();
        drainEvents();
        testsupport::resetEngineStandIn();
    }

    // Throws if the main window's instance is not there, instead of adding an empty entry as
    // operator[] would.
    platform::ProviderContainer& container() { return *instances.at(0)->container(); }
    talvano::FileTransferManagerNotifier& manager() {
        return container().notifier(talvano::fileTransferManagerProvider);
    }
    // Both the login and the direction have to match, because one colleague can have a received
    // and a sent transfer in the list. Returns a copy of the key, or nothing.
    std::optional<FileTarget> transferWith(const QString& login, FileTransferType type) {
        for (const auto& key : manager().state().transfers) {
            if (key.toId == login && key.transferType == type) {
                return key;
            }
        }
        return std::nullopt;
    }
    FileTransferState stateOf(const FileTarget& key) { return manager().transfer(key).state().transferState; }
    // Leaves window 0, the main one, open. The events are processed here so that the closing has
    // taken effect before a caller looks at the result.
    void closeTransferWindows() {
        for (const auto id : hub->windowIds()) {
            if (id != 0) {
                hub->closeWindow(id);
            }
        }
        drainEvents();
    }
    // A file to send, with no transfer window open (one transfer at a time).
    QString outgoingFile(const QString& name, const QByteArray& data) {
        // Creates the folder on first use; doing so again is harmless.
        QDir().mkpath(support + QStringLiteral("/out"));
        QFile file(support + QStringLiteral("/out/") + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        closeTransferWindows();
        EXPECT_TRUE(QTest::qWaitFor([&] { return manager().noTransferWindowOpen(); }, 3000));
        return file.fileName();
    }

    testrelay::TestRelay relay;
    // A short path directly under the temporary folder, because the path of a Unix domain socket
    // may hold only about a hundred bytes.
    QTemporaryDir socketDir{QDir::tempPath() + QStringLiteral("/peer-XXXXXX")};
    QString control = socketDir.filePath(QStringLiteral("engine.sock"));
    // Stands above the two folders derived from it, since members are initialised in the order of
    // their declaration.
    QString support = testsupport::freshDir(QStringLiteral("demo-peer"));
    QString downloads = support + QStringLiteral("/Downloads");
    QString peerFolder = support + QStringLiteral("/peer");
    std::map<platform::WindowId, talvano::AppInstance*> instances;
    // Declared after the map of instances, so the hub is destroyed before the map.
    std::unique_ptr<platform::WindowHub> hub;
    QProcess peer;
};

// Julia Miller offers her file a little after the sign-in and it arrives byte for byte; Анна
// Смирнова accepts what the user sends her into her Downloads folder; Julia declines it.
TEST_F(DemoPeerTest, OneColleagueOffersAFileAndTheOtherAcceptsEveryFile) {
    // Filled inside the wait below; it stays empty until the peer's offer appears in the list.
    std::optional<FileTarget> offered;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            offered = transferWith(QStringLiteral("jmiller"), FileTransferType::recieve);
            return offered.has_value();
        },
        20000))
        << "Julia Miller's offer arrived";
    EXPECT_EQ(offered->file.name, QStringLiteral("Schedule for next week.txt"));
    // The transfer has to stop here and wait for the user's consent.
    EXPECT_EQ(stateOf(*offered), FileTransferState::approving);
    // The user's Ok in the transfer window.
    (void)manager().handleMethodCallback(
        {talvano::communicationMethodName(talvano::CommunicationMethods::fileTransferApprove),
         platform::dumpJsonText(offered->toJson())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return stateOf(*offered) == FileTransferState::transferred; }, 15000))
        << static_cast<int>(stateOf(*offered));
    const QByteArray schedule = readFile(peerFolder + QStringLiteral("/jmiller/Schedule for next week.txt"));
    EXPECT_GT(schedule.size(), 0);
    EXPECT_EQ(readFile(downloads + QStringLiteral("/Schedule for next week.txt")), schedule);

    // 307217 bytes: long enough for many blocks, and the odd 17 bytes leave a partial one at the
    // end for any power-of-two block size above 1.
    QByteArray data(300 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i) {
        // The i / 7 term shifts the pattern slowly, so neighbouring blocks of 256 bytes differ and
        // a lost or swapped block is noticed. For i = 7 the sum is 917 + 1 = 918, whose low byte
        // is 150.
        data[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    }
    const QString path = outgoingFile(QStringLiteral("report.bin"), data);
    ASSERT_TRUE(testsupport::runTask(manager().sendFile(QStringLiteral("smirnova"), path)));
    const auto sent = transferWith(QStringLiteral("smirnova"), FileTransferType::send);
    ASSERT_TRUE(sent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stateOf(*sent) == FileTransferState::transferred; }, 15000))
        << static_cast<int>(stateOf(*sent));
    const QString received = peerFolder + QStringLiteral("/smirnova/Downloads/report.bin");
    // The peer is another process and may finish its file a little after the sender's state has
    // changed, so the file gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(received); }, 5000));
    EXPECT_EQ(readFile(received), data);

    const QString again = outgoingFile(QStringLiteral("notes.txt"), "notes");
    ASSERT_TRUE(testsupport::runTask(manager().sendFile(QStringLiteral("jmiller"), again)));
    const auto toJulia = transferWith(QStringLiteral("jmiller"), FileTransferType::send);
    ASSERT_TRUE(toJulia);
    // Declining is a final state of its own, distinct from the transferred state reached above.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stateOf(*toJulia) == FileTransferState::declined; }, 15000))
        << static_cast<int>(stateOf(*toJulia));
    // The refusal must also leave no file at the peer's side.
    EXPECT_FALSE(QFile::exists(peerFolder + QStringLiteral("/jmiller/Downloads/notes.txt")));
}

} // namespace
