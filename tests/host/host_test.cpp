// First: the QString conversion of JSON must be seen before any use of the logger.
#include "host/register_all_plugins.h"
#include "platform/channels/plugin_registrar.h"
#include "platform/json/ordered_json.h"
#include "platform/store/key_file_provider.h"
#include "support/run_task.h"
#include "support/test_env.h"
#include "talvano/main/app_instance.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <csignal>
#include <sys/types.h>

namespace {

// The exit hook only records the status and the test goes on. It keeps the bare pointer, so the
// caller's optional must outlive the hooks.
std::shared_ptr<talvano::AppHooks> hostHooks(const QString& support, std::optional<int>* exitStatus) {
    auto hooks = std::make_shared<talvano::AppHooks>();
    hooks->registerPlugins = host::registerAllPlugins;
    hooks->applicationSupport = support;
    hooks->version = QStringLiteral("1.0.0");
    hooks->storeKeys = [](const talvano::AppData& folders, platform::Logger& log) {
        return std::make_unique<platform::KeyFileProvider>(folders.appData + QStringLiteral("/keys/k"), log);
    };
    hooks->exit = [exitStatus](int status) { *exitStatus = status; };
    return hooks;
}

// Path, size and change time of every file below the folder.
std::map<QString, std::pair<qint64, QDateTime>> snapshot(const QString& folder) {
    // Sorted by path, so two snapshots compare equal whatever order the folder was walked in.
    std::map<QString, std::pair<qint64, QDateTime>> files;
    // Folders and hidden entries are listed too, so even a new empty folder makes two snapshots
    // differ.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files[info.filePath()] = {info.size(), info.lastModified()};
    }
    return files;
}

} // namespace

TEST(Host, RegistersEveryPlugInOnceInItsOrder) {
    platform::PluginRegistrar registrar;
    host::registerAllPlugins(registrar);
    QStringList expected;
    std::set<QString> unique;
    for (const auto& entry : host::pluginTable()) {
        expected << entry.key;
        unique.insert(entry.key);
    }
    EXPECT_EQ(registrar.pluginKeys(), expected);
    // A repeated key collapses in the set: five entries with one key used twice would give four
    // here.
    EXPECT_EQ(unique.size(), host::pluginTable().size()) << "a key is used twice";
    // The two own plug-ins keep the keys the application knows them by.
    EXPECT_EQ(expected.value(1), QStringLiteral("WebpanePlugin"));
    // value() gives an empty string for an index past the end, so a table that is too short fails
    // the comparison instead of stopping the run.
    EXPECT_EQ(expected.value(2), QStringLiteral("ParlokitPlugin"));
    // A method a plug-in does not serve, or a plug-in not built yet, answers "not implemented".
    for (const char* channel : {"parlokit", "webpane"}) {
        const auto outcome = testsupport::runTask(
            registrar.methodChannel(QString::fromLatin1(channel)).invokeMethod(QStringLiteral("create")));
        EXPECT_TRUE(outcome.isNotImplemented()) << channel;
    }
    // The video-texture plug-in serves its channel.
    const auto forgotten =
        testsupport::runTask(registrar.methodChannel(QStringLiteral("parlokit"))
                                 .invokeMethod(QStringLiteral("RendererUnregisterTexture"), "r1"));
    EXPECT_EQ(forgotten, platform::MethodOutcome::success("r1"));
}

TEST(Host, TheMainWindowAloneGetsThePlugInsBeforeItStarts) {
    std::optional<int> exitStatus;
    const auto hooks = hostHooks(testsupport::freshDir(QStringLiteral("support")), &exitStatus);
    std::map<platform::WindowId, talvano::AppInstance*> instances;
    std::map<platform::WindowId, QStringList> keysAtStart;
    // Declared after the maps and the hooks, so the hub is destroyed first, while what its factory
    // refers to still exists. The instances belong to the hub; the map holds bare pointers for
    // looking at them.
    platform::WindowHub hub([&](platform::WindowHub& h, platform::WindowId id, QStringList arguments) {
        auto instance = talvano::AppInstance::start(h, id, std::move(arguments), hooks);
        auto* app = static_cast<talvano::AppInstance*>(instance.get());
        instances[id] = app;
        // Taken inside the factory, before the hub has the instance and before the events are
        // drained, so it shows what was registered ahead of the start.
        keysAtStart[id] = app->registrar().pluginKeys();
        return instance;
    });
    hub.startMain({QStringLiteral("talvano")});
    testsupport::drainEvents();
    ASSERT_TRUE(instances.at(0)->started());
    EXPECT_EQ(keysAtStart.at(0).size(), static_cast<qsizetype>(host::pluginTable().size()));
    // The same list after the events have run: a second registration during the start would make
    // it longer.
    EXPECT_EQ(instances.at(0)->registrar().pluginKeys(), keysAtStart.at(0)) << "registered again";
    hub.createWindow(QStringLiteral("{}"));
    testsupport::drainEvents();
    // The second window has id 1; at() throws if the factory was never called for it.
    EXPECT_TRUE(keysAtStart.at(1).isEmpty());
    EXPECT_FALSE(exitStatus);
}

TEST(Host, ASecondProgramFindsTheStoreTakenAndTouchesNothing) {
    const QString home = testsupport::freshDir(QStringLiteral("home"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    // Set as well as HOME, because a value inherited from the system environment would take
    // precedence and lead both programs to the real user's data. The support path below must stay
    // in step with this one.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No desktop bus: the keyring answers at once that there is none.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    const QString support = home + QStringLiteral("/.local/share/talvano");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QCoreApplication::applicationDirPath() + QStringLiteral("/" TALVANO_BINARY), {});
    ASSERT_TRUE(first.waitForStarted());
    // The first program holds the store once its database exists; its log file comes last.
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(support + QStringLiteral("/logs/ui-main.log")) && waited.elapsed() < 20000) {
        // Serves as the pause between looks, at most 20 ms, and lets QProcess notice an early end
        // although no event loop runs here; the state check below relies on that.
        first.waitForFinished(20);
    }
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAll().toStdString();
    ASSERT_TRUE(QFileInfo::exists(support + QStringLiteral("/logs/ui-main.log")));
    // Held still (with its lock) so that what changes below is the second program's doing:
    // the first one goes on after its first frame (engine, log lines).
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGSTOP), 0);
    const auto before = snapshot(support);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/" TALVANO_BINARY), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    const QString out = QString::fromUtf8(second.readAllStandardOutput());
    // Tells a refusal from a crash, which could also leave a nonzero exit code.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_TRUE(out.startsWith(QStringLiteral("error while loading boxes: "))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("in use by another process"))) << out.toStdString();
    // One newline in all: the refusal is a single line with nothing printed around it.
    EXPECT_EQ(out.count(QLatin1Char('\n')), 1) << out.toStdString();
    // Sizes and change times are compared along with the paths, so a file rewritten at the same
    // length normally shows too.
    EXPECT_EQ(snapshot(support), before);

    ::kill(static_cast<pid_t>(first.processId()), SIGCONT);
    first.kill();
    // Collects the ended child before the QProcess objects are destroyed.
    first.waitForFinished(5000);
}
