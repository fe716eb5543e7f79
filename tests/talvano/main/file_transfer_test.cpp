// File transfers as the application runs them: two main windows (a sender and a receiver), each
// with its own hub, store, transfer manager and transfer windows; their negotiation goes through
// the engine stand-in's text messages and their bytes through the test relay on 127.0.0.1.
#include "platform/json/ordered_json.h"

#include "fixtures/test_relay/test_relay.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/account_providers.h"
#include "platform/json/json_text.h"
#include "platform/store/store_key_provider.h"
#include "support/app_hub.h"
#include "support/engine_stand_in.h"
#include "support/run_task.h"
#include "support/test_env.h"
#include "talvano/main/app_instance.h"
#include "talvano/main/file_transfer_window_start.h"
#include "talvano/pages/file_transfer/file_transfer_dialog.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/file_transfer_manager_notifier.h"
#include "talvano/state/file_transfer_message.h"
#include "talvano/state/file_transfer_notifier.h"
#include "talvano/state/settings_providers.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

using platform::WindowHub;
using platform::WindowId;
using talvano::FileTarget;
using talvano::FileTransferButtonType;
using talvano::FileTransferDialog;
using talvano::FileTransferState;
using talvano::FileTransferType;
using testsupport::drainEvents;

namespace {

// Host part of both users' addresses. The contacts, the signed-in sessions and the sender's engine
// account have to agree on it, because a login is only taken for the colleague's together with
// this host.
const QString domain = QStringLiteral("demo.example");

// Answers each key request with the same 32 bytes and awaits nothing, so the main windows open
// their stores without depending on a key kept by the system.
class FixedKeys final : public platform::StoreKeyProvider {
public:
    QCoro::Task<std::optional<QByteArray>> key() override { co_return QByteArray(32, 'k'); }
};

// Builds the entry under which one side knows the other. The login goes into name and the readable
// name into displayName; swapped, the peer would not be found by login and the windows would show
// "100" in place of "Ann Sender".
talvano::Contact colleague(std::int64_t id, const QString& login, const QString& name) {
    talvano::Contact contact;
    contact.id = id;
    contact.contactType = talvano::ContactType::domainUsers;
    contact.displayName = name;
    contact.domainName = domain;
    contact.name = login;
    return contact;
}

// One user's program: its main window signed in, the peer among its domain users.
struct Side {
    // Doubles as the user part of the sip address, which is how Switchboard::deliver recognises
    // the addressee.
    QString login;
    QString name;
    // Must stay declared before downloads: members are initialised in the order of declaration,
    // and downloads is built from this path.
    QString support = testsupport::freshDir(QStringLiteral("transfer"));
    QString downloads = support + QStringLiteral("/Downloads");
    // Filled by the hub built in the constructor, which gets it by reference. Key 0 is the main
    // window, other keys are windows opened later. The pointers are not owned here.
    std::map<WindowId, talvano::AppInstance*> instances;
    std::unique_ptr<WindowHub> hub;
    // URLs the application asked the desktop to open. The hook only records them, so no outside
    // program starts and a test can compare them in order.
    std::vector<QUrl> opened;

    // Brings one program up in a fixed order: scenario and hooks, hub, main window, session,
    // services, contacts, settings. An empty relay leaves the session without a proxy, which is
    // how the sender starts.
    Side(QString userLogin, QString displayName, const talvano::Contact& peer, const QString& relay)
        : login(std::move(userLogin)), name(std::move(displayName)) {
        QDir().mkpath(downloads);
        // The stand-in's defaults: its far ends answer and its registration succeeds.
        EXPECT_TRUE(testsupport::writeEngineScenario(support, "{}\n"));
        auto hooks = std::make_shared<talvano::AppHooks>();
        hooks->applicationSupport = support;
        hooks->version = QStringLiteral("1.0.0");
        // The factory makes a new provider at each call. They can be told apart by nothing, since
        // the key is a constant.
        hooks->storeKeys = [](const talvano::AppData&, platform::Logger&) {
            return std::make_unique<FixedKeys>();
        };
        // A request to exit that comes through this hook does nothing, so the test process, which
        // holds both programs, goes on.
        hooks->exit = [](int) {};
        talvano::DesktopServices desktop;
        // The lambda keeps this Side's address, so a Side must not be copied or moved once built;
        // the fixture holds it through a unique_ptr. Returning true reports the URL as opened.
        desktop.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        hooks->desktop = desktop;
        hooks->subWindows[talvano::WindowType::fileTransfer] = talvano::prepareFileTransferWindow;
        // Returns the page itself as the root view, with no frame around it. dialog() relies on
        // that when it casts rootView() to FileTransferDialog; a wrapping widget here would make
        // it find nothing. Windows without a page get an empty widget.
        hooks->rootView = [](const talvano::RootViewContext& context) -> QWidget* {
            return context.page ? context.page : new QWidget(context.window);
        };
        hub = testsupport::appHub(hooks, instances);
        hub->startMain({QStringLiteral("talvano")});
        // count(0) is asked first because instances[0] would insert a null pointer for a window
        // that is not there yet, and the call to started() would then go through it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return instances.count(0) && instances[0]->started(); }, 5000));
        auto& c = container();
        auto session = std::make_shared<talvano::AuthorizationData>();
        session->userName = login;
        session->userDisplayName = name;
        session->domainName = domain;
        session->token = QStringLiteral("token-not-shown");
        // Left unset rather than set to an empty text, so the session looks like one that has not
        // been told its relay.
        if (!relay.isEmpty()) {
            session->applicationProxy = relay;
        }
        // The session is in place before the controller below is first read, so what that read
        // sets up finds a signed-in user.
        c.notifier(talvano::authorizationDataProvider).setState(session);
        (void)c.read(talvano::appStateControllerProvider); // installs the main window's service
        // No PBX here: once the books have given up loading, the cache holds the peer alone.
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.read(talvano::allContactsProvider).hasData(); }, 10000));
        c.notifier(talvano::persistentContactsCacheProvider).setState(QList<talvano::Contact>{peer});
        // Points the program at this side's own folder, so received files stay inside the test
        // directory and the two sides never share one.
        c.read(talvano::settingsProvider)->setDownloadsPath(downloads);
    }
    // Takes the hub down first and then runs the events its end has queued, while instances,
    // opened and the paths the hooks refer to still exist. Left to the members' own destruction,
    // those events would run after the Side is gone.
    ~Side() {
        hub.reset();
        drainEvents();
    }

    // at(0) throws when the main window is missing, where operator[] would add an empty entry and
    // hide the mistake.
    platform::ProviderContainer& container() { return *instances.at(0)->container(); }
    talvano::FileTransferManagerNotifier& manager() {
        return container().notifier(talvano::fileTransferManagerProvider);
    }
    // The newest transfer and its state machine.
    FileTarget lastKey() { return manager().state().transfers.back(); }
    // Needs at least one transfer, because lastKey() takes back() of the list. lastState() is the
    // form that may be asked before that.
    talvano::FileTransferNotifier& last() { return manager().transfer(lastKey()); }
    // Answers approving while the list is empty, so a wait can poll it before the first transfer
    // exists. No wait for an end state can be satisfied by that value.
    FileTransferState lastState() {
        return manager().state().transfers.empty() ? FileTransferState::approving
                                                   : last().state().transferState;
    }
    // The open transfer window's page.
    FileTransferDialog* dialog() {
        // Walks the windows in id order and returns the first open transfer page, or null. The hub
        // is asked whether the window is open before its instance is touched, and the main window
        // is skipped.
        for (const auto& [id, instance] : instances) {
            if (id != 0 && hub->isOpen(id) && instance->rootView()) {
                if (auto* page = qobject_cast<FileTransferDialog*>(instance->rootView())) {
                    return page;
                }
            }
        }
        return nullptr;
    }
    // Closes the windows beside the main one and keeps the program with its list of transfers
    // running. The events are drained at the end so that dialog() no longer finds the old page
    // when the next step asks.
    void closeWindows() {
        for (const WindowId id : hub->windowIds()) {
            if (id != 0) {
                hub->closeWindow(id);
            }
        }
        drainEvents();
    }
    // Hands a body straight to the transfer service, past the engine and its check of the address.
    // `from` is therefore a bare login such as "200", not a sip address, and the body may be as
    // malformed as a test wants.
    void receive(const QString& from, const QString& body) {
        container().read(talvano::appStateServicesProvider).transfers->incomingTransferMessage(from, body);
    }
};

// The messages both sides handed to the engine, delivered to their addressee: to the user with the
// engine (the sender) as the engine's incoming message, to the other straight into its manager's road.
struct Switchboard {
    // Holds references only, so both sides must outlive the board; TearDown drops the board first.
    Switchboard(Side& engineSide, Side& otherSide) : withEngine(engineSide), other(otherSide) {}
    Side& withEngine;
    Side& other;
    // Number of journal entries already handled. The journal keeps its old entries, so deliver()
    // goes on from here; without it an old request would be delivered again at each poll. Entries
    // that are not transfer messages count too.
    std::size_t seen = 0;
    // Grows by one for each transfer message, delivered or not. Tests note its size before an
    // action and later look only at what came after.
    std::vector<std::pair<QString, talvano::FileTransferMessage>> sent; // addressee, message
    // The addresses exactly as the programs gave them, in step with sent: addresses.at(1) belongs
    // to sent.at(1). They show whether "sip:" was there, which the user name in sent no longer
    // does.
    std::vector<QString> addresses;

    // Moves whatever either side has sent since the last call. Nothing passes between the two
    // programs unless this runs, so a test that waits for the other side must go through until()
    // or call it itself.
    void deliver() {
        // A copy of the journal as it is now. An answer written while the loop delivers is not in
        // it and is picked up by the next call, which is why until() delivers on every poll.
        const auto entries = testsupport::engineJournal("ConfigurationController.sendTextMessage");
        for (; seen < entries.size(); ++seen) {
            const auto& args = entries[seen]["args"];
            const QString to = QString::fromStdString(args["to"].get<std::string>());
            if (!args["content"].contains("application/file-transfer")) {
                continue;
            }
            const QString body =
                QString::fromStdString(args["content"]["application/file-transfer"].get<std::string>());
            addresses.push_back(to);
            const QString user = QString(to).remove(QStringLiteral("sip:")).section(QLatin1Char('@'), 0, 0);
            sent.emplace_back(user, talvano::FileTransferMessage::parse(body));
            // The receiver has no registered engine account, so its messages go in by receive()
            // with the sender's login. A user who is neither of the two gets nothing, yet the
            // message stays in sent.
            if (user == other.login) {
                other.receive(withEngine.login, body);
            } else if (user == withEngine.login) {
                // Goes the whole way through the engine's incoming message, so the sender's
                // program has to work out the login from the full address by itself.
                testsupport::engineCommand({{"cmd", "incomingMessage"},
                                            {"from", ("sip:" + other.login + "@" + domain).toStdString()},
                                            {"body", {{"application/file-transfer", body.toStdString()}}}});
            }
        }
    }
    // Polls with a delivery before each look at the condition. A plain qWaitFor would time out on
    // anything that depends on a message from the other side. It returns false after `ms`, so
    // callers assert the result.
    bool until(const std::function<bool()>& done, int ms = 15000) {
        return QTest::qWaitFor(
            [&] {
                deliver();
                return done();
            },
            ms);
    }
    // The types sent to a user since `from`, in order.
    QStringList typesTo(const QString& user, std::size_t from = 0) const {
        // A message without a type adds an empty string instead of being left out, so it still
        // upsets a comparison with the expected list.
        QStringList out;
        for (std::size_t i = from; i < sent.size(); ++i) {
            if (sent[i].first == user) {
                out << sent[i].second.type.value_or(QString());
            }
        }
        return out;
    }
};

// Random content makes a lost, doubled or shifted piece show up in a comparison, which a repeated
// pattern could hide. Size 0 gives an empty array.
QByteArray randomBytes(qint64 size) {
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        // The upper bound is exclusive, so the values run from 0 to 255 and each byte is written,
        // as the array starts uninitialised.
        data[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    return data;
}

// Creates the folder when needed, replaces a file of that name and returns its path. The file is
// closed when the function ends, so a caller reads the full content.
QString writeFile(const QString& folder, const QString& name, const QByteArray& data) {
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/") + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
    return file.fileName();
}

// A file that cannot be opened gives "<missing>" and not an empty array. Otherwise the transfer of
// an empty file would seem to succeed even if nothing had been written.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Lists hidden files as well, because partial files begin with a dot; without that flag a leftover
// would go unnoticed. The order is by name, so the result can be compared with a literal list.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Presses a button only if the page exists and shows it, as a user could. The assertions here end
// this function but not the test that called it, so the caller finds out by its next wait.
void click(FileTransferDialog* page, FileTransferButtonType type) {
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->button(type)->isVisibleTo(page));
    QTest::mouseClick(page->button(type), Qt::LeftButton);
}

// Gives each test two running programs, a relay and the board between them. Only the sender is
// registered with the engine; the receiver takes its messages from the board directly.
class FileTransferFlow : public ::testing::Test {
protected:
    void SetUp() override {
        parlosim_reset();
        ASSERT_TRUE(relay.listen());
        // The sender learns the relay as the registration tells it: in the session it holds.
        sender = std::make_unique<Side>(QStringLiteral("100"), QStringLiteral("Ann Sender"),
                                        colleague(43, QStringLiteral("200"), QStringLiteral("Bob Receiver")),
                                        QString());
        // The receiver has its relay from the start and in angle brackets, while the sender gets
        // the bare address later, so both spellings and both moments are covered in each test.
        receiver = std::make_unique<Side>(QStringLiteral("200"), QStringLiteral("Bob Receiver"),
                                          colleague(42, QStringLiteral("100"), QStringLiteral("Ann Sender")),
                                          QStringLiteral("<") + relay.address() + QStringLiteral(">"));
        board = std::make_unique<Switchboard>(*sender, *receiver);
        (void)sender->manager(); // made before the session knows its relay
        registerSender();
        // Changes the session object the provider already holds, without a setState. A manager
        // that had copied the relay when it was made would still have none, so this shows it looks
        // the address up when it needs it.
        sender->container().read(talvano::authorizationDataProvider)->applicationProxy = relay.address();
    }
    void TearDown() override {
        board.reset();
        sender.reset();
        receiver.reset();
        testsupport::resetEngineStandIn();
    }

    // Starts the engine for the sender, adds an account and waits until it is registered. Incoming
    // messages that the board or a test sends through the engine need this to have happened.
    void registerSender() {
        auto& c = sender->container();
        ASSERT_EQ(c.notifier(talvano::appStateControllerProvider).initParlo(),
                  talvano::ParloLoadStatus::active);
        parlokit::StringMap details =
            parlokit::ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
        // Only the user and the host replace the template's values; the other details stay as the
        // template gives them.
        details[QStringLiteral("Account.username")] = sender->login;
        details[QStringLiteral("Account.hostname")] = domain;
        c.notifier(parlokit::appConfStateProvider).addAccount(details);
        // Registration is answered later through events, hence the wait below on the account's
        // state.
        parlokit::ConfigurationController::sendRegister(parlokit::fixedAccountId(), true);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return c.read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId()).state ==
                       QLatin1String("REGISTERED");
            },
            5000));
    }

    // Sender offers the file; the receiver's window asks; the receiver approves.
    void offerAndApprove(const QString& path) {
        // The task ends with true once the offer has started, not when the file has arrived. The
        // request itself only sits in the engine's journal until the board delivers it below.
        ASSERT_TRUE(testsupport::runTask(sender->manager().sendFile(receiver->login, path)));
        ASSERT_TRUE(
            board->until([&] { return receiver->dialog() != nullptr && sender->dialog() != nullptr; }));
        FileTransferDialog* asking = receiver->dialog();
        // The window opens before its status has reached it, so the text is awaited by its first
        // word and then compared in full, which prints the actual text when it differs.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return asking->statusText()->text().startsWith(QStringLiteral("Accept")); }));
        EXPECT_EQ(asking->statusText()->text(), QStringLiteral("Accept file from user Ann Sender?"));
        EXPECT_EQ(asking->shownButtonTexts(), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Ok")}));
        EXPECT_TRUE(asking->receiveOptions()->isVisibleTo(asking));
        // The title names the file, not a direction: this window receives.
        EXPECT_EQ(asking->window()->windowTitle(),
                  QStringLiteral("Transfer of ") + QFileInfo(path).fileName());
        EXPECT_EQ(asking->directionLabel()->text(), QStringLiteral("Receiving file"));
        click(asking, FileTransferButtonType::ok);
    }

    // Declared before the sides, so it is destroyed after them even if TearDown did not get to
    // release them.
    testrelay::TestRelay relay;
    std::unique_ptr<Side> sender;
    std::unique_ptr<Side> receiver;
    std::unique_ptr<Switchboard> board;
};

// Runs whole transfers one after another over the same two programs. Transfers and messages add up
// from case to case, so each case looks only at the newest transfer and at messages sent after its
// own mark.
TEST_F(FileTransferFlow, CarriesFilesOfEverySizeByteForByte) {
    struct Case {
        const char* name;
        qint64 size;
        // Changes the relay's options for one case; the loop hands it freshly reset ones.
        std::function<void(testrelay::RelayOptions&)> options;
    };
    const qint64 mib = 1024 * 1024;
    // The small sizes sit around four bytes, the length of a word such as "dscn", where data and
    // control could be confused. The large ones do not divide evenly into pieces: 3145735 bytes
    // hold 48 pieces of 65521 and 727 bytes more.
    const std::vector<Case> cases{
        {"empty file", 0, [](auto&) {}},
        {"one byte", 1, [](auto&) {}},
        {"four bytes, as long as a control word", 4, [](auto&) {}},
        {"five bytes in pieces of four", 5, [](auto& o) { o.rechunk = 4; }},
        {"several MiB in odd pieces", 3 * mib + 7, [](auto& o) { o.rechunk = 65521; }},
        {"dscn glued to the last data", mib + 3, [](auto& o) { o.glueDisconnect = true; }},
        {"surplus bytes glued after the file", 2 * mib,
         [mib](auto& o) {
             // The surplus starts exactly where the file ends and is made to look like control
             // words. The comparison with the original data shows that none of it was written.
             o.surplusAfter = 2 * mib;
             o.surplus = "dscnreadjunk";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case, or the piece size of one would still apply to the next. It has
        // to be set before the offer, because the transfer runs as soon as the receiver approves.
        relay.options() = {};
        c.options(relay.options());
        const QByteArray data = randomBytes(c.size);
        // The size is part of the name, so the sizes in the table must differ. With two equal ones
        // the second file would meet the first in the download folder and the check would no
        // longer be about a new file.
        const QString name = QStringLiteral("file %1.bin").arg(c.size);
        // Marks the messages of earlier cases as seen, so the lists below hold only this
        // transfer's.
        const std::size_t from = board->sent.size();
        offerAndApprove(writeFile(sender->support + QStringLiteral("/out"), name, data));
        ASSERT_TRUE(board->until([&] {
            return sender->lastState() == FileTransferState::transferred &&
                   receiver->lastState() == FileTransferState::transferred;
        })) << "sender "
            << static_cast<int>(sender->lastState()) << ", receiver "
            << static_cast<int>(receiver->lastState());
        const QString written = receiver->downloads + QStringLiteral("/") + name;
        EXPECT_EQ(readFile(written), data);
        EXPECT_EQ(receiver->last().writtenPath(), std::optional<QString>(written));
        EXPECT_EQ(filesIn(receiver->downloads).count(name), 1); // no partial file left beside it
        // One message goes to the receiver and two come back. The receiver is the one that says
        // "finish" here; the sender adds nothing after its request.
        EXPECT_EQ(board->typesTo(receiver->login, from), (QStringList{QStringLiteral("request")}));
        EXPECT_EQ(board->typesTo(sender->login, from),
                  (QStringList{QStringLiteral("accept"), QStringLiteral("finish")}));

        // Both windows got the end pushed.
        FileTransferDialog* sending = sender->dialog();
        FileTransferDialog* receiving = receiver->dialog();
        // The managers reach the end before the windows are told. The texts and buttons are read
        // only after the pushed state has arrived in both pages.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return sending->transferStatus().transferState == FileTransferState::transferred &&
                   receiving->transferStatus().transferState == FileTransferState::transferred;
        }));
        EXPECT_EQ(sending->statusText()->text(), QStringLiteral("File sending successfully finished"));
        EXPECT_EQ(sending->shownButtonTexts(),
                  (QStringList{QStringLiteral("Repeat"), QStringLiteral("Close")}));
        EXPECT_EQ(receiving->statusText()->text(), QStringLiteral("File recieving successfully finished"));
        EXPECT_EQ(receiving->shownButtonTexts(),
                  (QStringList{QStringLiteral("Open"), QStringLiteral("Open folder with file"),
                               QStringLiteral("Close")}));
        EXPECT_FALSE(receiving->receiveOptions()->isVisibleTo(receiving));
        // Holds for the empty file as well, where a share of the bytes received would be nothing
        // divided by nothing.
        EXPECT_EQ(receiving->progressBar()->value(), 100);

        // Open and Show in folder use the file actually written.
        receiver->opened.clear();
        click(receiving, FileTransferButtonType::open);
        click(receiving, FileTransferButtonType::showFolder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return receiver->opened.size() == 2; }));
        EXPECT_EQ(receiver->opened[0], QUrl::fromLocalFile(written));
        // Showing the folder opens the folder itself, without naming the file in the URL.
        EXPECT_EQ(receiver->opened[1], QUrl::fromLocalFile(receiver->downloads));
        // Both windows have to go before the next case: with its own window open a program does
        // not start a send, and with the receiver's open the request is declined at once.
        sender->closeWindows();
        receiver->closeWindows();
    }
    // The negotiation on the wire: the request without "sip:", mark 1; the answers with it, mark 0.
    const auto& request = board->sent.front().second;
    EXPECT_EQ(request.name, QStringLiteral("file 0.bin"));
    EXPECT_EQ(request.size, QStringLiteral("0"));
    EXPECT_TRUE(request.hash->endsWith(QLatin1Char('1')));
    EXPECT_EQ(board->addresses.front(), QStringLiteral("200@demo.example"));
    EXPECT_EQ(board->addresses.at(1), QStringLiteral("sip:100@demo.example"));
    EXPECT_TRUE(board->sent.at(1).second.hash->endsWith(QLatin1Char('0')));
    // Request and answer carry the same token and differ only in the last character. With a token
    // T the request holds T followed by 1 and the answer T followed by 0, which tells each side
    // whose transfer is meant.
    EXPECT_EQ(board->sent.at(1).second.hash->chopped(1), request.hash->chopped(1));
}

// A fresh account has no download folder yet: the first file received makes it.
TEST_F(FileTransferFlow, AMissingDownloadFolderIsMadeForTheFirstFile) {
    // SetUp has made this folder, so it is removed again; the path in the settings still points to
    // it.
    ASSERT_TRUE(QDir(receiver->downloads).removeRecursively());
    const QByteArray data = randomBytes(181);
    offerAndApprove(writeFile(sender->support + QStringLiteral("/out"), QStringLiteral("plan.txt"), data));
    ASSERT_TRUE(board->until([&] { return receiver->lastState() == FileTransferState::transferred; }))
        << static_cast<int>(receiver->lastState());
    EXPECT_EQ(readFile(receiver->downloads + QStringLiteral("/plan.txt")), data);
}

// The relay drops the sender after 1 MiB of 3, while a file of the same name is already in the
// download folder. After the failure the test repeats the transfer from the window that is still
// open.
TEST_F(FileTransferFlow, APeerGoneMidwayEndsInErrorAndLeavesTheExistingFileAlone) {
    const qint64 mib = 1024 * 1024;
    relay.options().cutSenderAfter = mib;
    relay.options().rechunk = 65536;
    const QString existing = writeFile(receiver->downloads, QStringLiteral("big.bin"), "old content");
    const QByteArray data = randomBytes(3 * mib);
    offerAndApprove(writeFile(sender->support + QStringLiteral("/out"), QStringLiteral("big.bin"), data));
    ASSERT_TRUE(board->until([&] {
        return sender->lastState() == FileTransferState::error &&
               receiver->lastState() == FileTransferState::error;
    }));
    EXPECT_EQ(receiver->last().state().fileTransferError, QStringLiteral("Peer disconnected"));
    // The old content is intact because the new bytes are not written into the file of that name
    // while they arrive. The list below includes hidden files, so it also shows that no partial
    // file stayed.
    EXPECT_EQ(readFile(existing), QByteArray("old content"));
    EXPECT_EQ(filesIn(receiver->downloads), QStringList{QStringLiteral("big.bin")});

    FileTransferDialog* receiving = receiver->dialog();
    FileTransferDialog* sending = sender->dialog();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return receiving->transferStatus().transferState == FileTransferState::error &&
               sending->transferStatus().transferState == FileTransferState::error;
    }));
    EXPECT_EQ(receiving->statusText()->text(), QStringLiteral("Error recieving file"));
    EXPECT_EQ(receiving->errorText()->text(), QStringLiteral("Peer disconnected"));
    EXPECT_EQ(receiving->shownButtonTexts(), QStringList{QStringLiteral("Close")});
    EXPECT_EQ(sending->shownButtonTexts(), (QStringList{QStringLiteral("Repeat"), QStringLiteral("Close")}));
    EXPECT_GT(sending->progressBar()->value(), 0); // the progress reached stays on show

    // Repeat: the same token and file again; this time it gets through and replaces the old file.
    const QString token = sender->lastKey().md5;
    // Only the receiver's window is closed. Left open it would have the repeated request declined,
    // while the sender's must stay because its Repeat button is pressed next.
    receiver->closeWindows();
    relay.options() = {};
    const std::size_t from = board->sent.size();
    click(sending, FileTransferButtonType::repeat);
    ASSERT_TRUE(board->until([&] { return receiver->dialog() != nullptr; }));
    EXPECT_EQ(board->sent.at(from).second.hash, token + QStringLiteral("1"));
    // Repeating runs the same entry again and adds no second one to the list.
    EXPECT_EQ(sender->manager().state().transfers.size(), 1U);
    click(receiver->dialog(), FileTransferButtonType::ok);
    ASSERT_TRUE(board->until([&] {
        return sender->lastState() == FileTransferState::transferred &&
               receiver->lastState() == FileTransferState::transferred;
    }));
    // This file was there when the user approved, and it is replaced under its own name. One that
    // appears only after the approval is kept, as
    // TheFileLandsInTheFolderTheWindowShowsAndKeepsWhatIsThere shows.
    EXPECT_EQ(readFile(existing), data);
}

// Goes through the ways a transfer ends before any byte is sent: the sender cancels, the receiver
// refuses, the receiver is busy. The steps share one pair of programs, so which windows are left
// open between them matters.
TEST_F(FileTransferFlow, CancelsAndRefusalsReachTheOtherSide) {
    const QString path =
        writeFile(sender->support + QStringLiteral("/out"), QStringLiteral("a.txt"), "hello");

    // The sender cancels while waiting: "transdecl", then "finish"; the receiver declines quietly.
    ASSERT_TRUE(testsupport::runTask(sender->manager().sendFile(receiver->login, path)));
    ASSERT_TRUE(board->until([&] { return receiver->dialog() != nullptr && sender->dialog() != nullptr; }));
    // Taken after both windows are up, so the request is already counted and the lists below start
    // with the cancel.
    std::size_t from = board->sent.size();
    click(sender->dialog(), FileTransferButtonType::cancel);
    ASSERT_TRUE(board->until([&] { return receiver->lastState() == FileTransferState::declined; }));
    EXPECT_EQ(board->typesTo(receiver->login, from),
              (QStringList{QStringLiteral("transdecl"), QStringLiteral("finish")}));
    // The sender's own state changes with the click and needs no answer from the peer, so it is
    // checked without a further wait.
    EXPECT_EQ(sender->lastState(), FileTransferState::declined);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return receiver->dialog()->transferStatus().transferState == FileTransferState::declined; }));
    EXPECT_EQ(receiver->dialog()->statusText()->text(), QStringLiteral("File receiving was cancelled"));
    EXPECT_EQ(receiver->dialog()->shownButtonTexts(), QStringList{QStringLiteral("Close")});
    EXPECT_TRUE(receiver->dialog()->crossIcon()->isVisibleTo(receiver->dialog()));
    EXPECT_EQ(sender->dialog()->shownButtonTexts(),
              (QStringList{QStringLiteral("Repeat"), QStringLiteral("Close")}));
    EXPECT_TRUE(board->typesTo(sender->login, from).isEmpty()); // nobody answers a cancel
    sender->closeWindows();
    receiver->closeWindows();

    // The receiver refuses: "decline", then "finish"; the sender shows the cancel.
    ASSERT_TRUE(testsupport::runTask(sender->manager().sendFile(receiver->login, path)));
    ASSERT_TRUE(board->until([&] { return receiver->dialog() != nullptr && sender->dialog() != nullptr; }));
    // Reused as the mark for this step; the earlier messages fall before it.
    from = board->sent.size();
    click(receiver->dialog(), FileTransferButtonType::cancel);
    ASSERT_TRUE(board->until([&] { return sender->lastState() == FileTransferState::declined; }));
    EXPECT_EQ(board->typesTo(sender->login, from),
              (QStringList{QStringLiteral("decline"), QStringLiteral("finish")}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sender->dialog()->transferStatus().transferState == FileTransferState::declined; }));
    EXPECT_EQ(sender->dialog()->statusText()->text(), QStringLiteral("File sending was cancelled"));
    // The receiver's window stays open on purpose, because the next step needs a busy receiver.
    sender->closeWindows();

    // A request while the receiver has a transfer window open is declined at once.
    from = board->sent.size();
    ASSERT_TRUE(testsupport::runTask(sender->manager().sendFile(receiver->login, path)));
    ASSERT_TRUE(board->until([&] { return sender->lastState() == FileTransferState::declined; }));
    // A busy receiver sends "decline" alone, whereas a refusal by the user is followed by
    // "finish".
    EXPECT_EQ(board->typesTo(sender->login, from), QStringList{QStringLiteral("decline")});
    // The sender too starts one window at a time: with its window open, a send does not start.
    EXPECT_FALSE(testsupport::runTask(sender->manager().sendFile(receiver->login, path)));
}

// Signing out while the receiver is still being asked must close the sender's window and still let
// the peer know. The cancel has to leave before the session, with its domain, is given up.
TEST_F(FileTransferFlow, SigningOutClosesTheTransferWindowAndCancelsTheTransferFirst) {
    const QString path =
        writeFile(sender->support + QStringLiteral("/out"), QStringLiteral("a.txt"), "hello");
    ASSERT_TRUE(testsupport::runTask(sender->manager().sendFile(receiver->login, path)));
    ASSERT_TRUE(board->until([&] { return receiver->dialog() != nullptr && sender->dialog() != nullptr; }));
    const std::size_t from = board->sent.size();
    // Waits for the whole logout. The messages it sent are in the journal by then, but the
    // receiver hears of them only when the board delivers them below.
    testsupport::runTask(sender->container().notifier(talvano::appStateControllerProvider).logout());
    drainEvents();
    EXPECT_EQ(sender->dialog(), nullptr) << "the window of the session before stays open";
    EXPECT_EQ(sender->lastState(), FileTransferState::declined);
    // The peer hears the cancel at the address of the session that ended.
    ASSERT_TRUE(board->until([&] { return receiver->lastState() == FileTransferState::declined; }));
    EXPECT_EQ(board->typesTo(receiver->login, from),
              (QStringList{QStringLiteral("transdecl"), QStringLiteral("finish")}));
    EXPECT_EQ(board->addresses.back(), QStringLiteral("sip:200@demo.example"));
}

// The first half uses the sender's program as the one that receives, because only it has an engine
// and so checks full addresses. The second half feeds bodies directly to the receiver and tests
// what is made of their content.
TEST_F(FileTransferFlow, TakesRequestsOnlyFromDomainUsersAndRefusesHostileOnes) {
    // 32 hexadecimal digits. A hash on the wire is such a token with one more character as its
    // mark.
    const QString token = QStringLiteral("00112233445566778899aabbccddeeff");
    // The name is escaped so that characters like "<" stay text inside the element. The three
    // values are filled in by one call, so a "%1" inside a name would not be taken for a
    // placeholder.
    auto request = [&](const QString& name, const QString& size, const QString& hash) {
        return QStringLiteral("<message><type>request</type><name>%1</name><size>%2</size><hash>%3</hash>"
                              "<offset>0</offset></message>")
            .arg(name.toHtmlEscaped(), size, hash);
    };
    // Through the engine: a stranger, the colleague's login at another host, or a stranger whose
    // display name holds the colleague's address, is not heard.
    for (const char* from : {"sip:999@demo.example", "sip:200@evil.example",
                             "\"sip:200@demo.example>\r\n x\" <sip:999@evil.example>",
                             "\"sip:200@demo.example\" <sip:999@demo.example>",
                             "<sip:200@demo.example> <sip:999@demo.example>"}) {
        testsupport::engineCommand(
            {{"cmd", "incomingMessage"},
             {"from", from},
             {"body",
              {{"application/file-transfer",
                request(QStringLiteral("x.txt"), QStringLiteral("3"), token + "1").toStdString()}}}});
    }
    // Comes after the refused addresses and differs from them only in who sent it. When its
    // transfer has appeared and the events are drained, a count of one shows that the earlier ones
    // made nothing.
    testsupport::engineCommand(
        {{"cmd", "incomingMessage"},
         {"from", "sip:200@demo.example"},
         {"body",
          {{"application/file-transfer",
            request(QStringLiteral("ok.txt"), QStringLiteral("3"), token + "1").toStdString()}}}});
    ASSERT_TRUE(board->until([&] { return !sender->manager().state().transfers.empty(); }));
    drainEvents();
    ASSERT_EQ(sender->manager().state().transfers.size(), 1U);
    EXPECT_EQ(sender->lastKey().toId, QStringLiteral("200"));
    EXPECT_EQ(sender->lastKey().transferType, FileTransferType::recieve);
    // The accepted request has opened a window in the sender's program, which is not needed for
    // the second half.
    sender->closeWindows();

    struct Case {
        const char* name;
        QString body;
        std::optional<QString> kept;         // the file name of a new receive, none when nothing is made
        std::optional<FileTransferState> to; // its state
        QStringList answers;                 // what goes back to the sender
    };
    // Counts up so that each row has a token of its own: the first call gives 31 zeros and "1",
    // then the mark "1". With a shared token a later row could be taken for a repeat of an earlier
    // one.
    int n = 0;
    auto hash = [&] { return QStringLiteral("%1").arg(++n, 32, 16, QLatin1Char('0')) + QStringLiteral("1"); };
    // The rows have three outcomes. A body that cannot be read as a request makes nothing and gets
    // no answer. A usable name is reduced to its last part and the user is asked. A well-formed
    // request with an unusable name is listed as declined, under the name it came with, and
    // answered with "decline".
    const std::vector<Case> cases{
        {"not XML", QStringLiteral("<message><type>request"), std::nullopt, std::nullopt, {}},
        {"no hash",
         QStringLiteral("<message><type>request</type><name>a</name><size>1</size></message>"),
         std::nullopt,
         std::nullopt,
         {}},
        {"negative size",
         request(QStringLiteral("a"), QStringLiteral("-5"), hash()),
         std::nullopt,
         std::nullopt,
         {}},
        {"huge size",
         request(QStringLiteral("a"), QStringLiteral("99999999999999999999999"), hash()),
         std::nullopt,
         std::nullopt,
         {}},
        {"size not a number",
         request(QStringLiteral("a"), QStringLiteral("12abc"), hash()),
         std::nullopt,
         std::nullopt,
         {}},
        {"hash not a token",
         request(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("../../x1")),
         std::nullopt,
         std::nullopt,
         {}},
        {"a Windows path",
         request(QStringLiteral("C:\\Users\\ann\\report.pdf"), QStringLiteral("9"), hash()),
         QStringLiteral("report.pdf"),
         FileTransferState::approving,
         {}},
        {"climbing up",
         request(QStringLiteral("../../etc/passwd"), QStringLiteral("9"), hash()),
         QStringLiteral("passwd"),
         FileTransferState::approving,
         {}},
        {"dot dot",
         request(QStringLiteral(".."), QStringLiteral("9"), hash()),
         QStringLiteral(".."),
         FileTransferState::declined,
         {QStringLiteral("decline")}},
        {"a control character",
         request(QStringLiteral("a\tb"), QStringLiteral("9"), hash()),
         QStringLiteral("a\tb"),
         FileTransferState::declined,
         {QStringLiteral("decline")}},
        {"over 255 bytes",
         request(QString(256, QLatin1Char('x')), QStringLiteral("9"), hash()),
         QString(256, QLatin1Char('x')),
         FileTransferState::declined,
         {QStringLiteral("decline")}},
        {"an answer with an unknown mark",
         QStringLiteral("<message><type>accept</type><name>a</name><size>1</size><hash>%17</hash></message>")
             .arg(token),
         std::nullopt,
         std::nullopt,
         {}},
        {"an unknown type from a sender",
         QStringLiteral("<message><type>gimme</type><name>a</name><size>1</size><hash>%1</hash></message>")
             .arg(hash()),
         std::nullopt,
         std::nullopt,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sizes are compared before and after, since the receiver's list grows through the table.
        const std::size_t before = receiver->manager().state().transfers.size();
        const std::size_t from = board->sent.size();
        receiver->receive(sender->login, c.body);
        // A fixed wait, because for rows where nothing should happen there is no condition to wait
        // for.
        QTest::qWait(50);
        board->deliver();
        drainEvents();
        const auto& transfers = receiver->manager().state().transfers;
        if (!c.kept) {
            EXPECT_EQ(transfers.size(), before);
        } else {
            ASSERT_EQ(transfers.size(), before + 1);
            EXPECT_EQ(transfers.back().file.name, *c.kept);
            EXPECT_EQ(receiver->last().state().transferState, *c.to);
        }
        EXPECT_EQ(board->typesTo(sender->login, from), c.answers);
        // The rows that ask the user open a window, and an open window would have the next row's
        // request declined for being busy and not for its content.
        receiver->closeWindows();
    }
    // A refused name is never written, whatever happens next.
    EXPECT_TRUE(filesIn(receiver->downloads).isEmpty());
}

// Checks the two functions that judge a request's name and size, without any window or relay.
TEST(FileTransferNames, KeepOnlyWhatIsSafeInTheDownloadFolder) {
    struct Case {
        QString sent;
        std::optional<QString> kept;
    };
    // The last part after a slash or backslash is kept, so "dir/" leaves nothing and is refused.
    // The limit of 255 counts bytes in UTF-8, not characters: 128 letters of two bytes are too
    // long, while "отчёт.txt" has 9 characters in 14 bytes and passes.
    const std::vector<Case> cases{
        {QStringLiteral("report.pdf"), QStringLiteral("report.pdf")},
        {QStringLiteral("C:\\Users\\ann\\report.pdf"), QStringLiteral("report.pdf")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("dir/"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("."), std::nullopt},
        {QStringLiteral(".."), std::nullopt},
        {QStringLiteral("a\nb"), std::nullopt},
        {QString(255, QLatin1Char('x')), QString(255, QLatin1Char('x'))},
        {QString(256, QLatin1Char('x')), std::nullopt},
        {QString(128, QChar(0x044F)), std::nullopt}, // 256 bytes of UTF-8
        {QStringLiteral("отчёт.txt"), QStringLiteral("отчёт.txt")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(talvano::safeIncomingFileName(c.sent), c.kept) << c.sent.toStdString();
    }
    // Only plain digits count: a sign, a leading blank or an empty text gives no size.
    // 9223372036854775808 is 2 to the power of 63, one more than a signed 64-bit number can hold.
    const std::vector<std::pair<QString, std::optional<std::int64_t>>> sizes{
        {QStringLiteral("0"), 0},
        {QStringLiteral("1024"), 1024},
        {QStringLiteral("-1"), std::nullopt},
        {QStringLiteral("+1"), std::nullopt},
        {QStringLiteral(" 1"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("9223372036854775808"), std::nullopt}};
    for (const auto& [text, size] : sizes) {
        EXPECT_EQ(talvano::incomingFileSize(text), size) << text.toStdString();
    }
}

TEST(FileTransferMessageXml, IsWrittenFlatAndEscapedAndReadByFirstChild) {
    // The order of the elements is part of the comparison, and so is the offset, which is written
    // as 0. The name is escaped, since "<" or "&" in a file name would otherwise break the
    // message.
    EXPECT_EQ(talvano::FileTransferMessage::write(QStringLiteral("request"), QStringLiteral("a<b>&c.txt"), 5,
                                                  QStringLiteral("abc1")),
              QStringLiteral("<message><type>request</type><name>a&lt;b&gt;&amp;c.txt</name><size>5</size>"
                             "<hash>abc1</hash><offset>0</offset></message>"));
    // With two type elements the first one counts. The escaped name comes back in its plain form.
    const auto read = talvano::FileTransferMessage::parse(
        QStringLiteral("<message><type>accept</type><type>decline</type><name>a&lt;b</name><size>5</size>"
                       "<hash>abc0</hash><offset>0</offset></message>"));
    EXPECT_EQ(read.type, QStringLiteral("accept"));
    EXPECT_EQ(read.name, QStringLiteral("a<b"));
    EXPECT_EQ(read.hash, QStringLiteral("abc0"));
    // Text that breaks off is an exception, not an empty message. Code that takes messages from a
    // peer has to catch it; the "not XML" row above shows that such a body then has no effect.
    EXPECT_THROW((void)talvano::FileTransferMessage::parse(QStringLiteral("<message><type>")),
                 std::invalid_argument);
    // A field may hold text only; an element inside it is refused in the same way.
    EXPECT_THROW(
        (void)talvano::FileTransferMessage::parse(QStringLiteral("<message><type><x/></type></message>")),
        std::invalid_argument);
}

} // namespace

namespace {

TEST(FileTransferWindowParts, SizesAndButtonsFollowTheirTables) {
    // The unit steps up at 1024, so 1023 is still in bytes. A whole number has no decimals, others
    // have two: 1500 / 1024 is 1.4648 and gives "1.46 KB". 3670093 bytes are slightly over 3.5 MB,
    // so "3.50 MB" keeps its zero.
    const std::vector<std::pair<std::int64_t, QString>> sizes{
        {0, QStringLiteral("0 B")},          {1000, QStringLiteral("1000 B")},
        {1023, QStringLiteral("1023 B")},    {1024, QStringLiteral("1 KB")},
        {1500, QStringLiteral("1.46 KB")},   {2048, QStringLiteral("2 KB")},
        {1048576, QStringLiteral("1 MB")},   {3 * 1048576 + 512 * 1024 + 77, QStringLiteral("3.50 MB")},
        {1LL << 40, QStringLiteral("1 TB")}, {1LL << 50, QStringLiteral("1 PB")},
    };
    for (const auto& [bytes, text] : sizes) {
        EXPECT_EQ(talvano::formatFileSize(bytes), text) << bytes;
    }
    using S = FileTransferState;
    using B = FileTransferButtonType;
    // For one button, the states in which it is offered, separately for a receiving and a sending
    // window. An empty set means that direction never offers it.
    struct Row {
        B button;
        std::set<S> receiving;
        std::set<S> sending;
    };
    const std::vector<Row> rows{
        {B::ok, {S::approving}, {}},
        {B::cancel,
         {S::transferring, S::approving, S::connectingToProxy},
         {S::transferring, S::approving, S::connectingToProxy}},
        {B::showFolder, {S::transferred}, {}},
        {B::repeat, {}, {S::declined, S::error, S::transferred}},
        {B::open, {S::transferred}, {}},
        // Every state that waits for nothing any more can be closed from inside the window.
        {B::close, {S::transferred, S::declined, S::error}, {S::transferred, S::declined, S::error}},
    };
    // Checks each button against each listed state in both directions, so a button that appears
    // where the table does not name it fails as well as one that is missing.
    for (const auto& row : rows) {
        // Written out by hand: a state added to the enumeration has to be added here and to the
        // rows, or it goes unchecked.
        for (const S state :
             {S::transferred, S::transferring, S::connectingToProxy, S::approving, S::declined, S::error}) {
            EXPECT_EQ(talvano::supportedButtonState(row.button, FileTransferType::recieve, state),
                      row.receiving.count(state) == 1)
                << static_cast<int>(row.button) << " receiving in " << static_cast<int>(state);
            EXPECT_EQ(talvano::supportedButtonState(row.button, FileTransferType::send, state),
                      row.sending.count(state) == 1)
                << static_cast<int>(row.button) << " sending in " << static_cast<int>(state);
        }
    }
}

// Follows the folder choice through three windows of the same program: picked and remembered,
// picked without remembering, and one for an unknown login.
TEST_F(FileTransferFlow, TheReceiveOptionsRememberAFolderOnlyWhenAsked) {
    // Only 30 digits; offer() appends the last two and the mark. "ff1" thus completes the token
    // with "ff" and adds the mark 1, and another tail makes another transfer.
    const QString token = QStringLiteral("00112233445566778899aabbccddee");
    // Returns the page, possibly null. The assertion that ends a function needs one without a
    // result, so the wait is only expected here and the callers assert the pointer.
    auto offer = [&](const QString& from, const QString& tail) {
        receiver->receive(from,
                          QStringLiteral("<message><type>request</type><name>a.txt</name><size>1500</size>"
                                         "<hash>%1%2</hash><offset>0</offset></message>")
                              .arg(token, tail));
        EXPECT_TRUE(QTest::qWaitFor([&] { return receiver->dialog() != nullptr; }));
        return receiver->dialog();
    };
    // Puts a file of the offered name into the default folder, so the first window has to show the
    // note that it exists and the next folder can be seen to remove it.
    writeFile(receiver->downloads, QStringLiteral("a.txt"), "there already");
    FileTransferDialog* page = offer(sender->login, QStringLiteral("ff1"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->sizeLabel()->text(), QStringLiteral("(1.46 KB)"));
    EXPECT_EQ(page->peerLabel()->text(), QStringLiteral("Ann Sender"));
    auto* options = page->receiveOptions();
    EXPECT_EQ(options->pathLabel()->text(), receiver->downloads);
    EXPECT_TRUE(options->existsLabel()->isVisibleTo(options));
    EXPECT_TRUE(options->rememberBox()->isChecked());

    // Picked with "Remember me": shown and stored; the next window starts there.
    const QString picked = testsupport::freshDir(QStringLiteral("picked"));
    // Called directly in place of a folder dialog, which a test could not operate. The box is
    // still ticked, so this choice is stored.
    options->folderPicked(picked);
    EXPECT_EQ(options->pathLabel()->text(), picked);
    EXPECT_FALSE(options->existsLabel()->isVisibleTo(options));
    // The settings belong to the main window's container and not to the page, so the stored path
    // is awaited.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return receiver->container().read(talvano::settingsProvider)->downloadsPath() == picked; }));
    receiver->closeWindows();
    page = offer(sender->login, QStringLiteral("fe1"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->receiveOptions()->pathLabel()->text(), picked);

    // Without it: shown, not stored.
    page->receiveOptions()->rememberBox()->setChecked(false);
    page->receiveOptions()->folderPicked(receiver->downloads);
    // A fixed wait, as the setting must stay as it is and there is no change to wait for.
    QTest::qWait(50);
    EXPECT_EQ(receiver->container().read(talvano::settingsProvider)->downloadsPath(), picked);
    receiver->closeWindows();

    // A login the receiver knows no contact for: the placeholder's name.
    page = offer(QStringLiteral("777"), QStringLiteral("fd1"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->peerLabel()->text(), talvano::Contact::unknown().displayName);
}

} // namespace

namespace {

// Every way a transfer can stall ends in a state with a way out, on both sides: the receiver
// failing before it writes its hash tells the sender, a silent relay is given up on. Waits are
// shortened to a second or two, so the table takes some ten seconds.
TEST_F(FileTransferFlow, EveryWaitEndsAndBothWindowsCanThenBeClosed) {
    using S = FileTransferState;
    // Both programs get the short limits, since in some cases the sender and in others the
    // receiver is the one that has to give up.
    for (Side* side : {sender.get(), receiver.get()}) {
        side->container()
            .notifier(talvano::fileTransferTimeoutsProvider)
            .setState(talvano::FileTransferTimeouts{std::chrono::milliseconds(3000),
                                                    std::chrono::milliseconds(1500)});
    }
    const QString relayProxy = QStringLiteral("<") + relay.address() + QStringLiteral(">");
    quint16 closedPort = 0;
    {
        // The system picks a free port, and the probe gives it up at the end of this block.
        // Connecting to it afterwards is refused at once instead of running into a time limit.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    // A plain file. A folder below its path cannot be created, whatever rights the test runs with.
    const QString notAFolder = writeFile(receiver->support, QStringLiteral("not-a-folder"), "x");
    // receiverError is the text expected in the receiver's state, none when the state carries no
    // text of its own. senderEnds is a set because with a relay that never pairs the sides, more
    // than one end is right for the sender.
    struct Case {
        const char* name;
        QString file;
        qint64 size;
        std::function<void()> arrange;
        S receiverEnds;
        std::optional<QString> receiverError;
        std::set<S> senderEnds;
    };
    const QString gone = QStringLiteral("Peer disconnected");
    // In the first three rows the receiver fails before the bytes flow and the sender ends as
    // declined. The name of 250 bytes fits the limit of 255, but a partial name built around it,
    // with a dot in front and ".x1Y2z3.part" behind, would need 263. The last two rows need a time
    // limit to end.
    const std::vector<Case> cases{
        {"the relay cannot be reached from the receiver",
         QStringLiteral("r.txt"),
         4,
         [&] {
             receiver->container().read(talvano::authorizationDataProvider)->applicationProxy =
                 QStringLiteral("127.0.0.1:%1").arg(closedPort);
         },
         S::error,
         std::nullopt,
         {S::declined}},
        {"a relay port above 65535 (cut to 16 bits it would be the relay's)",
         QStringLiteral("p.txt"),
         4,
         [&] {
             // With the relay on port 40000 this gives 105536, whose lower 16 bits are 40000
             // again. The number must be refused as a whole; cut short, the transfer would
             // succeed.
             receiver->container().read(talvano::authorizationDataProvider)->applicationProxy =
                 QStringLiteral("127.0.0.1:%1").arg(relay.port() + 65536);
         },
         S::error,
         std::nullopt,
         {S::declined}},
        {"the download folder cannot be made",
         QStringLiteral("f.txt"),
         4,
         [&] {
             receiver->container()
                 .read(talvano::settingsProvider)
                 ->setDownloadsPath(notAFolder + QStringLiteral("/in"));
         },
         S::error,
         std::nullopt,
         {S::declined}},
        {"a name of 250 bytes",
         QString(246, QLatin1Char('n')) + QStringLiteral(".bin"),
         1000,
         [] {},
         S::transferred,
         std::nullopt,
         {S::transferred}},
        {"dscn mid-file, then the relay keeps the connection open",
         QStringLiteral("d.bin"),
         1024 * 1024,
         [&] {
             // Pieces of 16384 bytes bring the word after 65536 of 1048576 bytes. As the
             // connection stays open, the receiver must end on the word itself and cannot wait for
             // the socket to close.
             relay.options().rechunk = 16384;
             relay.options().dscnStayOpenAfter = 65536;
         },
         S::error,
         gone,
         {S::error}},
        {"a relay that never pairs the two sides",
         QStringLiteral("n.bin"),
         100,
         [&] { relay.options().neverPair = true; },
         S::error,
         gone,
         {S::error, S::declined}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Relay options, proxy and folder are shared by the cases, so each is put back first and
        // only then changed by arrange(). The other order would undo the case.
        relay.options() = {};
        receiver->container().read(talvano::authorizationDataProvider)->applicationProxy = relayProxy;
        receiver->container().read(talvano::settingsProvider)->setDownloadsPath(receiver->downloads);
        c.arrange();
        const QByteArray data = randomBytes(c.size);
        offerAndApprove(writeFile(sender->support + QStringLiteral("/out"), c.file, data));
        // An end is any state that is neither connecting nor transferring. Approving is excluded
        // separately below, as it is also what lastState() says before a transfer exists.
        const auto over = [](S state) { return state != S::connectingToProxy && state != S::transferring; };
        ASSERT_TRUE(board->until([&] {
            return receiver->lastState() != S::approving && over(receiver->lastState()) &&
                   sender->lastState() != S::approving && over(sender->lastState());
        })) << "sender "
            << static_cast<int>(sender->lastState()) << ", receiver "
            << static_cast<int>(receiver->lastState());
        // Gives late messages time to arrive and delivers them, so the checks below also show that
        // a "finish" or "decline" coming after the end does not change the state reached.
        QTest::qWait(100);
        board->deliver();
        drainEvents();
        EXPECT_EQ(receiver->lastState(), c.receiverEnds);
        // Compares optionals, so a row without a text requires that none was set.
        EXPECT_EQ(receiver->last().state().fileTransferError, c.receiverError);
        EXPECT_EQ(c.senderEnds.count(sender->lastState()), 1U) << static_cast<int>(sender->lastState());
        if (c.receiverEnds == S::transferred) {
            EXPECT_EQ(readFile(receiver->downloads + QStringLiteral("/") + c.file), data);
        }
        // Holds for the failed cases too: whatever went wrong, no partial file may be left, hidden
        // ones included.
        for (const QString& name : filesIn(receiver->downloads)) {
            EXPECT_FALSE(talvano::isPartialFileName(name)) << name.toStdString();
        }
        // Each window shows where it ended and offers to close.
        for (Side* side : {receiver.get(), sender.get()}) {
            FileTransferDialog* page = side->dialog();
            ASSERT_NE(page, nullptr);
            // The window learns its state after the manager does, so its texts are read only once
            // the two agree.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return page->transferStatus().transferState == side->lastState(); }));
            if (side->lastState() == S::error) {
                // When the state has no text of its own, the window shows "System error" in its
                // place.
                EXPECT_EQ(page->errorText()->text(),
                          side->last().state().fileTransferError.value_or(QStringLiteral("System error")));
            }
            EXPECT_TRUE(page->shownButtonTexts().contains(QStringLiteral("Close")))
                << page->shownButtonTexts().join(QLatin1Char(',')).toStdString();
            click(page, FileTransferButtonType::close);
            // The window goes after the click has been handled, not during it, so its end is
            // awaited.
            EXPECT_TRUE(QTest::qWaitFor([&] { return side->dialog() == nullptr; }));
        }
        sender->closeWindows();
        receiver->closeWindows();
    }
}

// The receiving window shows a folder; with "Remember me" off the file goes there all the same,
// and a file that turned up there meanwhile is kept.
TEST_F(FileTransferFlow, TheFileLandsInTheFolderTheWindowShowsAndKeepsWhatIsThere) {
    const QByteArray data = randomBytes(512 * 1024);
    // Small pieces make the 512 KiB arrive in many steps, which leaves time for the other file to
    // appear while the bytes are on their way.
    relay.options().rechunk = 16384;
    // Not done through offerAndApprove(), which presses Ok at once; here the folder has to be
    // chosen before the approval.
    ASSERT_TRUE(testsupport::runTask(
        sender->manager().sendFile(receiver->login, writeFile(sender->support + QStringLiteral("/out"),
                                                              QStringLiteral("plan.pdf"), data))));
    ASSERT_TRUE(board->until([&] { return receiver->dialog() != nullptr && sender->dialog() != nullptr; }));
    FileTransferDialog* asking = receiver->dialog();
    const QString picked = testsupport::freshDir(QStringLiteral("picked"));
    // The order counts: with the box still ticked, the pick would be stored as the new default,
    // and the check of the settings at the end would fail.
    asking->receiveOptions()->rememberBox()->setChecked(false);
    asking->receiveOptions()->folderPicked(picked);
    EXPECT_EQ(asking->receiveOptions()->pathLabel()->text(), picked);
    EXPECT_FALSE(asking->receiveOptions()->existsLabel()->isVisibleTo(asking));

    // Someone saves a file of that name there while the bytes are on their way.
    auto meanwhile = receiver->last().addListener(
        [&](const talvano::FileTransferStatus& before, const talvano::FileTransferStatus& next) {
            // True only on the step into transferring. Progress reports have that state before and
            // after, so the file is saved once and after the approval, when the window's check for
            // an existing name is already past.
            if (before.transferState != FileTransferState::transferring &&
                next.transferState == FileTransferState::transferring) {
                writeFile(picked, QStringLiteral("plan.pdf"), "saved meanwhile");
            }
        });
    click(asking, FileTransferButtonType::ok);
    ASSERT_TRUE(board->until([&] {
        return sender->lastState() == FileTransferState::transferred &&
               receiver->lastState() == FileTransferState::transferred;
    }));
    // The file that was there stays as it is, and the received one takes the next free name beside
    // it.
    EXPECT_EQ(readFile(picked + QStringLiteral("/plan.pdf")), QByteArray("saved meanwhile"));
    const QString written = picked + QStringLiteral("/plan (1).pdf");
    EXPECT_EQ(readFile(written), data);
    EXPECT_EQ(filesIn(picked), (QStringList{QStringLiteral("plan (1).pdf"), QStringLiteral("plan.pdf")}));
    // Nothing went to the default folder, and the setting still names it: the pick applied to this
    // transfer only.
    EXPECT_TRUE(filesIn(receiver->downloads).isEmpty());
    EXPECT_EQ(receiver->container().read(talvano::settingsProvider)->downloadsPath(), receiver->downloads);
    // Open and Show in folder go to what was written.
    FileTransferDialog* done = receiver->dialog();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return done->transferStatus().transferState == FileTransferState::transferred; }));
    receiver->opened.clear();
    click(done, FileTransferButtonType::open);
    click(done, FileTransferButtonType::showFolder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver->opened.size() == 2; }));
    // Both buttons follow the file as written. By the offered name, "plan.pdf", the user would be
    // shown the other file.
    EXPECT_EQ(receiver->opened[0], QUrl::fromLocalFile(written));
    EXPECT_EQ(receiver->opened[1], QUrl::fromLocalFile(picked));
}

// Checks how a free path is chosen in a folder where each of the names but one is taken.
TEST(FileTransferFreeNames, NumberTheNameAndKeepItsExtension) {
    const QString folder = testsupport::freshDir(QStringLiteral("names"));
    // 251 characters and ".txt" make 255 bytes, the longest name allowed.
    const QString longBase = QString(251, QLatin1Char('x'));
    for (const QString& name :
         {QStringLiteral("a.txt"), QStringLiteral("a (1).txt"), QStringLiteral("README"),
          QStringLiteral(".profile"), longBase + QStringLiteral(".txt")}) {
        writeFile(folder, name, "x");
    }
    struct Case {
        QString name;
        QString free;
    };
    // "a.txt" and "a (1).txt" both exist, so the number goes on to 2. The number stands before the
    // extension, or at the end if there is none; the dot that begins ".profile" does not start an
    // extension. For the long name " (1)" and ".txt" take 8 bytes, which leaves 247 for the base.
    const std::vector<Case> cases{
        {QStringLiteral("new.txt"), QStringLiteral("new.txt")},
        {QStringLiteral("a.txt"), QStringLiteral("a (2).txt")},
        {QStringLiteral("README"), QStringLiteral("README (1)")},
        {QStringLiteral(".profile"), QStringLiteral(".profile (1)")},
        // 255 bytes already: the base gives way, the extension stays.
        {longBase + QStringLiteral(".txt"), QString(247, QLatin1Char('x')) + QStringLiteral(" (1).txt")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(talvano::freeFilePath(folder, c.name), folder + QStringLiteral("/") + c.free)
            << c.name.toStdString();
    }
}

// A receive killed mid-way leaves its hidden partial file; the next receive into that folder
// removes it, and leaves alone what only looks alike or is still fresh.
TEST_F(FileTransferFlow, PartialFilesLeftByAKilledReceiveGoWithTheNextOne) {
    // One hour back, counted from the clock at the time of the run, so the age does not depend on
    // the date.
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // Places a file in the download folder and, if stale, sets its time of change back.
    auto place = [&](const QString& name, bool stale) {
        const QString path = writeFile(receiver->downloads, name, "partial");
        if (stale) {
            QFile file(path);
            // The time can only be set on an open file. ReadWrite without truncation leaves the
            // content alone, and the time is set after writing because a write would move it
            // forward again.
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            EXPECT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
    };
    place(QStringLiteral(".talvano.Ab12Cd.part"), true);
    place(QStringLiteral(".report.pdf.x1Y2z3.part"), true); // the longer form of earlier versions
    // Has the form of a partial file but was written just now. It could belong to a receive still
    // running, for example in another program using the same folder, so its age protects it.
    place(QStringLiteral(".talvano.Fresh1.part"), false);
    // Old, but without the six characters between the name and ".part".
    place(QStringLiteral(".notes.part"), true);
    // Old and with the six characters, but without the dot in front, so it may be a user's own
    // file.
    place(QStringLiteral("draft.Ab12Cd.part"), true);
    const QByteArray data = randomBytes(99);
    offerAndApprove(writeFile(sender->support + QStringLiteral("/out"), QStringLiteral("next.txt"), data));
    ASSERT_TRUE(board->until([&] { return receiver->lastState() == FileTransferState::transferred; }));
    // The two stale partial files are gone and the three lookalikes are still there, next to the
    // file just received. The list is exact, so this transfer's own partial file must be gone too.
    EXPECT_EQ(filesIn(receiver->downloads),
              (QStringList{QStringLiteral(".notes.part"), QStringLiteral(".talvano.Fresh1.part"),
                           QStringLiteral("draft.Ab12Cd.part"), QStringLiteral("next.txt")}));
}

// A name the negotiation would change on its way is refused before anything is sent.
TEST_F(FileTransferFlow, ANameWithControlCharactersIsRefusedBeforeSending) {
    // The files really exist on disk under these names, so the refusal comes from the name and not
    // from a file that cannot be opened.
    for (const QString& name : {QStringLiteral("a\rb.txt"), QStringLiteral("a\nb.txt"),
                                QStringLiteral("tab\t.txt"), QStringLiteral("bell\x07.txt")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = writeFile(sender->support + QStringLiteral("/out"), name, "x");
        // The exception leaves through the task. sendFile() thus has two ways of not starting: it
        // throws for such a name and returns false when a window is already open.
        EXPECT_THROW((void)testsupport::runTask(sender->manager().sendFile(receiver->login, path)),
                     std::invalid_argument);
    }
    // Gives a message that should not exist the time to show up before the board is found empty.
    QTest::qWait(50);
    board->deliver();
    EXPECT_TRUE(board->sent.empty());
    EXPECT_TRUE(sender->manager().state().transfers.empty());
    EXPECT_EQ(sender->dialog(), nullptr);
}

// A peer that floods requests makes only a bounded number of transfers live; the one the user
// is asked about keeps working.
TEST_F(FileTransferFlow, AFloodOfRequestsKeepsTheLiveSetSmall) {
    // Each number makes a file name and a token of its own, so each call counts as a new transfer:
    // 10 gives 31 characters of zeros and "a", one digit short of nothing, with the mark "1"
    // behind.
    auto request = [&](int n) {
        receiver->receive(
            sender->login,
            QStringLiteral("<message><type>request</type><name>f%1.txt</name><size>1</size>"
                           "<hash>%2</hash><offset>0</offset></message>")
                .arg(n)
                .arg(QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')) + QStringLiteral("1")));
    };
    // The first request opens the window. Those in the loop below arrive while it is open.
    request(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver->dialog() != nullptr; }));
    // Kept as a copy, because lastKey() will name another transfer once more requests have come.
    const FileTarget asked = receiver->lastKey();
    std::size_t most = 0;
    for (int n = 1; n <= 300; ++n) {
        request(n);
        // Events are run only after every 50 requests, so the bound is tested both within a burst
        // and after the program has caught up.
        if (n % 50 == 0) {
            drainEvents();
        }
        // Taken after each request and not only at the end, since a list that grew large and was
        // then trimmed would otherwise pass.
        most = std::max(most, receiver->manager().state().transfers.size());
    }
    drainEvents();
    // Built from the manager's own limits, so the test follows if they are changed. It covers
    // finished entries that are kept, requests that wait, and a small allowance.
    const std::size_t bound = talvano::FileTransferManagerNotifier::keptFinished +
                              talvano::FileTransferManagerNotifier::pendingPerPeer + 2;
    EXPECT_LE(most, bound);
    // The transfer the user is being asked about must survive the trimming, although it is the
    // oldest in the list.
    EXPECT_EQ(receiver->manager().transfer(asked).state().transferState, FileTransferState::approving);
    // Without a window to ask in, waiting requests of one peer are capped as well.
    receiver->closeWindows();
    // The window is closed after each request, so the next one is not declined for being busy and
    // the limit on waiting requests has to hold by itself.
    for (int n = 301; n <= 320; ++n) {
        request(n);
        drainEvents();
        receiver->closeWindows();
    }
    std::size_t waiting = 0;
    for (const auto& key : receiver->manager().state().transfers) {
        // The comparison adds 1 for a transfer that still waits for an answer and 0 for any other.
        waiting += receiver->manager().transfer(key).state().transferState == FileTransferState::approving;
    }
    EXPECT_LE(waiting, talvano::FileTransferManagerNotifier::pendingPerPeer);
    EXPECT_LE(receiver->manager().state().transfers.size(), bound);
}

} // namespace
