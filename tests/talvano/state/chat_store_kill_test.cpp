// A process killed (SIGKILL) while messages arrive: after the restart every message whose store
// returned is there exactly once, the numbers run without a gap and the counts equal the
// unread messages.
#include "chat_store_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

namespace {

const char* const folderVariable = "TALVANO_CHAT_KILL_FOLDER";

struct KillStore {
    talvanotest::RecordingLogger log;
    platform::VirtualTimerFactory timers{log};
    std::unique_ptr<platform::Store> store;
    talvano::ChatStoreBoxes boxes;
    std::unique_ptr<platform::ProviderContainer> container;

    explicit KillStore(const QString& folder) {
        store = platform::Store::open(folder, log);
        chattest::registerChatAdapters(*store);
        boxes = {store.get(), &store->openBox(QStringLiteral("chats")),
                 &store->openBox(QStringLiteral("chat-messages"))};
        talvano::AppUser user = talvano::AppUser::fromSession(*apptest::session());
        container = std::make_unique<platform::ProviderContainer>(
            log, timers,
            std::vector<platform::Override>{talvano::chatStoreBoxesProvider.overrideWithValue(boxes),
                                            talvano::userProvider.overrideWithValue(user)});
    }
    talvano::ChatsNotifier& chats() { return container->notifier(talvano::chatsProvider); }
};

// The child: stores one incoming message per line read, and reports each once its store returned.
TEST(ChatStoreKillChild, StoresUntilKilled) {
    const QString folder = qEnvironmentVariable(folderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by ChatStoreKill only";
    KillStore run(folder);
    std::string line;
    for (int i = 1; i <= 1000 && std::getline(std::cin, line); ++i) {
        const QString id = QStringLiteral("m%1").arg(i);
        const std::int64_t seq = testsupport::runTask(run.chats().newChatMessage(
            QStringLiteral("42"), chattest::remoteText(id, id, 1700000000000 + i)));
        std::printf("stored %lld %s\n", static_cast<long long>(seq), qPrintable(id));
        std::fflush(stdout);
    }
}

TEST(ChatStoreKill, EveryStoredMessageSurvivesOnceWithContinuousNumbers) {
    const QString folder = testsupport::freshDir(QStringLiteral("chatkill")) + QStringLiteral("/persist");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(folderVariable), folder);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ChatStoreKillChild.StoresUntilKilled")});
    ASSERT_TRUE(child.waitForStarted(10000));
    // 600 of the 1,000 messages are let in: the child is busy storing when it is killed.
    child.write(QByteArray(600, '\n'));

    std::map<QString, std::int64_t> reported; // message id -> its number
    QByteArray pending;
    const auto readLines = [&] {
        pending += child.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            pending.remove(0, end + 1);
            if (words.size() == 3 && words[0] == "stored")
                reported[QString::fromLatin1(words[2])] = words[1].toLongLong();
        }
    };
    for (int waited = 0; reported.size() < 300 && waited < 600; ++waited) {
        child.waitForReadyRead(100);
        readLines();
    }
    ASSERT_GE(reported.size(), 300U) << child.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), SIGKILL), 0);
    ASSERT_TRUE(child.waitForFinished(10000));
    readLines();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    ASSERT_LT(reported.size(), 600U) << "the child ended before it was killed";

    KillStore after(folder);
    const auto& chat = after.chats().chat(QStringLiteral("42")).state();
    std::map<QString, int> seen;
    std::vector<std::int64_t> seqs;
    for (const auto& message : chat.messageHistory) {
        const auto& fields = talvano::chatMessageFields(message);
        ++seen[fields.messageForUI.id];
        seqs.push_back(fields.messageSeq);
    }
    for (const auto& [id, seq] : reported) {
        EXPECT_EQ(seen[id], 1) << id.toStdString();
        EXPECT_EQ(seen.count(id), 1U);
    }
    for (std::size_t i = 0; i < seqs.size(); ++i)
        ASSERT_EQ(seqs[i], static_cast<std::int64_t>(seqs.size() - i)) << "numbers run without a gap";
    EXPECT_GE(seqs.size(), reported.size());
    EXPECT_EQ(after.boxes.messages->length(), static_cast<int>(seqs.size()));
    // Every message came with its window closed: each one is unread, in the list and in the chat
    // as it loads (the record itself takes the newest links and count once in a while).
    EXPECT_EQ(after.chats().state().unreadMessagesCount(), static_cast<std::int64_t>(seqs.size()));
    const auto* record =
        after.boxes.chats->get(QStringLiteral("42-100@demo.example")).as<talvano::ChatState>();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(chat.unreadMessageCount, static_cast<std::int64_t>(seqs.size()));
}

} // namespace
