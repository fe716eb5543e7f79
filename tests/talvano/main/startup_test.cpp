// First: the QString conversion of JSON must be seen before any use of the logger.
#include "fixtures/fake_pbx/test_certificates.h"
#include "platform/json/json_text.h"
#include "platform/json/ordered_json.h"
#include "platform/log/logger.h"
#include "platform/store/fixed_key_provider.h"
#include "platform/store/store.h"
#include "support/app_hub.h"
#include "support/run_task.h"
#include "support/test_env.h"
#include "talvano/components/loading_overlay.h"
#include "talvano/main/app_instance.h"
#include "talvano/main/detect_window_type.h"
#include "talvano/main/main_store.h"
#include "talvano/main/start_environment.h"
#include "talvano/main_window/app_exit.h"
#include "talvano/main_window/main_window_hooks.h"
#include "talvano/models/app_codec.h"
#include "talvano/models/app_codec_adapter.h"
#include "talvano/models/new_engine_request.h"
#include "talvano/pages/root/communicator_app.h"
#include "talvano/pages/root/root_view_hooks.h"
#include "talvano/state/api_providers.h"
#include "talvano/state/app_codecs_notifier.h"
#include "talvano/state/app_devices_notifier.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/app_state_services.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/settings_hooks.h"
#include "talvano/state/settings_providers.h"
#include "talvano/state/window_link_provider.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>

using platform::Json;
using platform::WindowHub;
using platform::WindowId;
using talvano::AppHooks;
using talvano::AppInstance;
using talvano::EngineInstance;
using talvano::WindowType;
using testsupport::drainEvents;

namespace {

// All 32 bytes are the same fixed value, so two starts over one folder present the same key and
// the later one can read what the earlier one wrote.
const QByteArray storeKey(32, 'k');

// Standard output of the process while it lives, for the lines start-up prints
// before any log exists.
class CapturedStdout {
public:
    // The switch is made on the descriptor, not on the stdout stream, so text written through
    // either lands in the file. Flushing first sends anything still buffered to the real output
    // instead of into the capture.
    CapturedStdout() : _path(testsupport::freshDir(QStringLiteral("stdout")) + QStringLiteral("/out")) {
        std::fflush(stdout);
        // This duplicate is the way back to the real output; restore() puts it in place again and
        // closes it.
        _saved = ::dup(STDOUT_FILENO);
        std::FILE* file = std::fopen(QFile::encodeName(_path).constData(), "w");
        ::dup2(::fileno(file), STDOUT_FILENO);
        // Only the extra descriptor goes away here. After dup2 the standard output descriptor
        // refers to the same open file and keeps it open.
        std::fclose(file);
    }
    ~CapturedStdout() { restore(); }
    // Reading ends the capture: the real output is put back first, which also flushes the last
    // lines into the file. Call it once whatever prints is done, since later output is no longer
    // caught. A second call just reads the same file again.
    QString text() {
        restore();
        QFile file(_path);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

private:
    // Runs from text() and again from the destructor, so it must stand being called twice: after
    // the first time _saved is -1 and nothing happens.
    void restore() {
        if (_saved >= 0) {
            // Must come before the descriptor is switched back, or lines still in the stdio buffer
            // would go to the real output and be absent from the file.
            std::fflush(stdout);
            ::dup2(_saved, STDOUT_FILENO);
            ::close(_saved);
            _saved = -1;
        }
    }
    QString _path;
    int _saved = -1;
};

// Counts how often the store's key is asked for.
class CountingKeys final : public platform::StoreKeyProvider {
public:
    // The counter is held by reference and belongs to the Process, so it must outlive the provider
    // that counts in it.
    explicit CountingKeys(int& calls) : _calls(calls) {}
    // Finishes without suspending and hands out a key on each call; how many calls there were is
    // what the tests look at.
    QCoro::Task<std::optional<QByteArray>> key() override {
        ++_calls;
        co_return storeKey;
    }

private:
    int& _calls;
};

// A process's worth of windows over one application-support folder.
struct Process {
    QString support;
    // Empty until the exit hook runs. The hook only records the status, so the test program goes
    // on and can examine what a finished start left behind.
    std::optional<int> exitStatus;
    int keyRequests = 0;
    // Keyed by window id, with 0 for the main window. It is declared ahead of the hub because
    // members are destroyed in reverse order: the hub goes first, while this map and the counters
    // that the hooks write to still exist.
    std::map<WindowId, AppInstance*> instances;
    std::unique_ptr<WindowHub> hub;

    // Builds the default hooks, lets the caller change them, then starts window 0 and runs the
    // events, so a test can check the outcome as soon as the constructor returns. A failed start
    // does not throw from here; it shows in exitStatus and in started(). The hooks capture this,
    // so a Process must stay where it was built.
    explicit Process(QString folder, QString version = QStringLiteral("1.0.0"),
                     std::function<void(AppHooks&)> adjust = {})
        : support(std::move(folder)) {
        auto hooks = std::make_shared<AppHooks>();
        hooks->applicationSupport = support;
        hooks->version = version;
        hooks->storeKeys = [this](const talvano::AppData&, platform::Logger&) {
            return std::make_unique<CountingKeys>(keyRequests);
        };
        hooks->exit = [this](int status) { exitStatus = status; };
        // A bare root view: these tests are about start-up, not about what the first frame starts.
        hooks->rootView = [](const talvano::RootViewContext& context) {
            auto* root = new QWidget(context.window);
            if (context.page) {
                context.page->setParent(root);
            }
            return root;
        };
        // Runs after the defaults are set, so a test can replace one of them, as those do that
        // reset rootView to get the real view.
        if (adjust) {
            adjust(*hooks);
        }
        hub = testsupport::appHub(hooks, instances);
        hub->startMain({QStringLiteral("talvano")});
        drainEvents();
    }

    // Throws std::out_of_range if no instance was entered for window 0.
    AppInstance& main() { return *instances.at(0); }
    // Needs a start that got as far as opening the store, as both the store and the box are
    // dereferenced unchecked. Tests of failed starts stay with main() and exitStatus.
    platform::Box& settings() { return *main().store()->box(QStringLiteral("settings")); }
};

// A file that cannot be opened reads as empty. pooledThreads() relies on this when a thread ends
// between the listing and the reading.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Each call makes a new record, so comparing pointers tells whether two places share one record or
// merely hold equal tokens.
std::shared_ptr<talvano::AuthorizationData> session() {
    auto data = std::make_shared<talvano::AuthorizationData>();
    data->token = QStringLiteral("access-token-123");
    data->refreshToken = QStringLiteral("refresh-token-456");
    return data;
}

} // namespace

// Anything but an exact, known name in a JSON object falls back to the main window: too few
// arguments, text that does not parse, an array, a number as the type, a missing type, or other
// letter case. So \"Chat\" gives main while \"chat\" gives chat, and members beside the type, such
// as arg, do not matter.
TEST(DetectWindowType, ReadsTheThirdArgument) {
    struct Case {
        QStringList arguments;
        WindowType expected;
    };
    const QString m = QStringLiteral("multi_window");
    const QString one = QStringLiteral("1");
    const std::vector<Case> cases = {
        {{}, WindowType::main},
        {{m, one}, WindowType::main},
        {{m, one, QStringLiteral("not json")}, WindowType::main},
        {{m, one, QStringLiteral("[\"chat\"]")}, WindowType::main},
        {{m, one, QStringLiteral("{\"windowType\":\"settings\"}")}, WindowType::main},
        {{m, one, QStringLiteral("{\"windowType\":5}")}, WindowType::main},
        {{m, one, QStringLiteral("{}")}, WindowType::main},
        {{m, one, QStringLiteral("{\"windowType\":\"main\"}")}, WindowType::main},
        {{m, one, QStringLiteral("{\"windowType\":\"chat\"}")}, WindowType::chat},
        {{m, one, QStringLiteral("{\"arg\":{},\"windowType\":\"fileTransfer\"}")}, WindowType::fileTransfer},
        {{m, one, QStringLiteral("{\"windowType\":\"Chat\"}")}, WindowType::main},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(talvano::detectWindowType(c.arguments), c.expected)
            << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(MainStartup, MakesFoldersOpensTheStoreAndShowsTheWindow) {
    // A codec stored by an earlier run only reads back when its adapter is
    // registered before the box opens.
    const QString support =
        testsupport::freshDir(QStringLiteral("support")) + QStringLiteral("/nested/talvano");
    {
        // The inner block ends the earlier run: its store is destroyed before the Process starts,
        // as a store still held by someone else makes the start fail.
        platform::NullLogger log;
        auto earlier = platform::Store::open(support + QStringLiteral("/persist"), log);
        earlier->registerAdapter(std::make_unique<talvano::AppCodecAdapter>());
        // The record goes under the integer key 0, which the check after the start reads back from
        // the box that the application itself opened.
        ASSERT_TRUE(earlier->openBox(QStringLiteral("codecs"))
                        .put(0, platform::StoreValue::record(
                                    talvano::AppCodec{QStringLiteral("opus/48000/2"), {}, 1, 0})));
    }
    Process p(support);
    ASSERT_TRUE(p.main().started());
    EXPECT_FALSE(p.exitStatus);

    for (const char* folder : {"/logs", "/persist"}) {
        const QFileInfo info(support + QString::fromLatin1(folder));
        EXPECT_TRUE(info.isDir()) << folder;
        // The mask keeps the bits that must be clear: read for the group, read and execute for
        // others. Mode 0700 leaves nothing and passes; 0750 leaves ReadGroup and fails.
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
                  QFile::Permissions())
            << folder;
    }
    platform::Store& store = *p.main().store();
    EXPECT_EQ(store.folder(), QDir(support + QStringLiteral("/persist")).absolutePath());
    for (const auto& box : talvano::mainBoxes) {
        // box() gives a null pointer for a box that is not open, which serves here to prove
        // opening and below to prove that the chat boxes were left alone.
        EXPECT_NE(store.box(QString::fromLatin1(box.name)), nullptr) << box.name;
    }
    // The chat history grows without bound: it is read at the first sign-in, not at start.
    for (const char* name : {"chats", "chat-messages"}) {
        EXPECT_EQ(store.box(QString::fromLatin1(name)), nullptr) << name;
    }
    EXPECT_TRUE(store.adapters().isRegistered(1));
    EXPECT_TRUE(store.adapters().isRegistered(2));
    // A non-null result shows that the stored value came back as a typed record, which takes the
    // adapter as well as the bytes.
    const auto* codec = store.box(QStringLiteral("codecs"))->get(0).as<talvano::AppCodec>();
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->id, QStringLiteral("opus/48000/2"));
    // One request covers the whole start; the key is not fetched again for each box.
    EXPECT_EQ(p.keyRequests, 1);

    const EngineInstance& engine = *p.main().engineInstance();
    EXPECT_EQ(engine.windowConfig,
              (talvano::WindowConfig{WindowType::main, talvano::windowControllerFromId(0)}));
    EXPECT_EQ(engine.appStorage.appLogs, engine.appStorage.appData + QStringLiteral("/logs"));
    EXPECT_EQ(engine.configFile, engine.appStorage.appData + QStringLiteral("/config.yaml"));
    EXPECT_EQ(engine.packageInfo, talvano::PackageInfo{QStringLiteral("1.0.0")});
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Three quarters of the full screen height, not of the part left free by panels: a screen 800
    // high gives 600.
    EXPECT_DOUBLE_EQ(engine.minWindowHeight, screen->geometry().height() * 0.75);
    // Nobody has signed in yet, so the context starts without a session.
    EXPECT_EQ(engine.authData, nullptr);

    QWidget* window = p.hub->window(0);
    EXPECT_TRUE(window->isVisible());
    // The program's name in the interface's language.
    EXPECT_TRUE(window->windowTitle() == QStringLiteral("Талвано") ||
                window->windowTitle() == QStringLiteral("Talvano"))
        << window->windowTitle().toStdString();
    EXPECT_EQ(window->size(), QSize(360, 550));
    // Within the window frame's few pixels.
    EXPECT_LE((window->geometry().center() - screen->availableGeometry().center()).manhattanLength(), 4);
    EXPECT_NE(p.main().rootView(), nullptr);

    const QFileInfo log(support + QStringLiteral("/logs/ui-main.log"));
    EXPECT_TRUE(log.exists());
    EXPECT_EQ(log.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

// Three starts share one folder. The second repeats 1.0.0 and must add no mark; the third adds
// 1.1.0 and must leave the mark of 1.0.0 in place.
TEST(MainStartup, MarksEachVersionOnceAndKeepsTheOlderOnes) {
    const QString support = testsupport::freshDir(QStringLiteral("support"));
    struct Run {
        const char* version;
        // The marks expected after this run, those of earlier runs included, in ascending order.
        std::vector<const char*> marked;
    };
    const std::vector<Run> runs = {
        {"1.0.0", {"1.0.0"}},
        {"1.0.0", {"1.0.0"}},
        {"1.1.0", {"1.0.0", "1.1.0"}},
    };
    for (const Run& run : runs) {
        // Destroyed at the end of each round, which releases the store before the next round opens
        // the same folder.
        Process p(support, QString::fromLatin1(run.version));
        ASSERT_TRUE(p.main().started()) << run.version;
        std::vector<QString> versions;
        for (const auto& key : p.settings().keys()) {
            // The settings box holds other keys as well, so only text keys of the form
            // number.number.number count as versions. isText() is asked first because a key can
            // also be an integer.
            if (key.isText() &&
                key.text().contains(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")))) {
                EXPECT_EQ(p.settings().get(key).toBool(), true) << run.version;
                versions.push_back(key.text());
            }
        }
        std::vector<QString> expected;
        for (const char* v : run.marked) {
            expected.push_back(QString::fromLatin1(v));
        }
        // Puts the marks in the order of the expected lists, so that the comparison does not
        // depend on the order in which the box gives its keys. Plain text order is enough here:
        // \"1.0.0\" sorts before \"1.1.0\".
        std::sort(versions.begin(), versions.end());
        EXPECT_EQ(versions, expected) << "run of " << run.version;
    }
}

TEST(MainStartup, DeviceIdIsTheSettingOrFreshEachStart) {
    const QString support = testsupport::freshDir(QStringLiteral("support"));
    // A generated id is exactly 16 letters or digits. \"stored-id\" does not fit the pattern, so
    // the two sources cannot be mistaken for each other.
    const QRegularExpression fresh(QStringLiteral("^[A-Za-z0-9]{16}$"));
    QString first;
    {
        Process p(support);
        first = p.main().engineInstance()->deviceInfo.preloadedId;
        EXPECT_TRUE(fresh.match(first).hasMatch()) << first.toStdString();
        // A stored id would be reused at the next start, so the absence of the key is what makes
        // each start produce a new one.
        EXPECT_FALSE(p.settings().containsKey(QStringLiteral("device_id"))) << "the id was stored";
    }
    {
        Process p(support);
        const QString second = p.main().engineInstance()->deviceInfo.preloadedId;
        EXPECT_TRUE(fresh.match(second).hasMatch());
        EXPECT_NE(second, first);
        // Written after this start has already chosen its id, so it takes effect in the next
        // Process, which must use it unchanged although it does not look like a generated one.
        ASSERT_TRUE(p.settings().put(QStringLiteral("device_id"), QStringLiteral("stored-id")));
    }
    Process p(support);
    EXPECT_EQ(p.main().engineInstance()->deviceInfo.preloadedId, QStringLiteral("stored-id"));
}

TEST(MainStartup, AStoreThatCannotOpenEndsTheProcessWithoutTouchingAnything) {
    struct Case {
        const char* name;
        // Sets up the obstacle in the folder. A returned store is kept by the loop for the whole
        // case; a null pointer means that the files on disk are the obstacle.
        std::function<std::unique_ptr<platform::Store>(const QString& support)> prepare;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"the database is not one",
         [](const QString& support) {
             QDir().mkpath(support + QStringLiteral("/persist"));
             QFile file(support + QStringLiteral("/persist/store.sqlite"));
             file.open(QIODevice::WriteOnly);
             // A run of x lacks the header with which an SQLite file begins, so the file exists
             // but cannot be opened as a database.
             file.write(QByteArray(8192, 'x'));
             return std::unique_ptr<platform::Store>();
         },
         ""},
        {"another process holds the store",
         [](const QString& support) {
             // Static, so that the log still exists after the lambda has returned the store that
             // was opened with it.
             static platform::NullLogger log;
             return platform::Store::open(support + QStringLiteral("/persist"), log);
         },
         "is in use by another process"},
    };
    for (const Case& c : cases) {
        const QString support = testsupport::freshDir(QStringLiteral("support"));
        // Must live across the start below. If the result were dropped, the store would be
        // released at once and the second case would start normally.
        const auto holder = c.prepare(support);
        CapturedStdout out;
        Process p(support);
        // Taken before the first expectation, so that messages of failed checks go to the real
        // output and not into the captured file.
        const QString printed = out.text();
        EXPECT_EQ(p.exitStatus, 1) << c.name;
        EXPECT_TRUE(printed.startsWith(QStringLiteral("error while loading boxes: ")))
            << printed.toStdString();
        EXPECT_TRUE(printed.contains(QString::fromLatin1(c.reason))) << printed.toStdString();
        // Exactly one line break: the failure is told in a single line, with nothing printed
        // before or after it.
        EXPECT_EQ(printed.count(QLatin1Char('\n')), 1) << printed.toStdString();
        EXPECT_FALSE(p.main().started()) << c.name;
        EXPECT_FALSE(p.hub->window(0)->isVisible()) << c.name;
        // The store is found to be unusable before the key is needed, so a start that is bound to
        // fail does not ask for it.
        EXPECT_EQ(p.keyRequests, 0) << c.name << ": the key was asked for";
        EXPECT_TRUE(QDir(support + QStringLiteral("/logs")).isEmpty()) << c.name << ": a log file was made";
    }
}

// Covers both ways in which the folders can fail: no path given at all, tested directly on
// AppData, and a path that cannot be created, tested through a whole start.
TEST(MainStartup, FoldersThatCannotBeMadeEndTheStart) {
    try {
        (void)talvano::AppData::init(QString());
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to get application support directory");
    }
    // Below a plain file no folder can be made.
    const QString blocker = testsupport::freshDir(QStringLiteral("support")) + QStringLiteral("/file");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    CapturedStdout out;
    // The parent of the wanted folder is a plain file, so creating the folder fails whatever
    // rights the user has.
    Process p(blocker + QStringLiteral("/talvano"));
    const QString printed = out.text();
    EXPECT_EQ(p.exitStatus, 1);
    // A folder failure is reported for the window, with its number, while a store failure has its
    // own text about loading boxes. Both end with status 1.
    EXPECT_TRUE(printed.startsWith(QStringLiteral("error while starting window 0: Unable to create ")))
        << printed.toStdString();
    EXPECT_FALSE(p.main().started());
}

TEST(MainStartup, TheContextFollowsTheSession) {
    Process p(testsupport::freshDir(QStringLiteral("support")));
    auto& container = *p.main().container();
    const auto engine = p.main().engineInstance();
    // The app-wide state controller keeps the copy; the first frame makes it.
    (void)container.read(talvano::appStateControllerProvider);
    const auto signedIn = session();
    container.notifier(talvano::authorizationDataProvider).setState(signedIn);
    // Compares the pointers: the context holds the very record that was set, not a copy. That
    // sharing is why the change of the token below shows up in the context at once.
    EXPECT_EQ(engine->authData, signedIn);
    // A refresh changes the tokens in place: the context sees them without an event.
    signedIn->token = QStringLiteral("refreshed");
    EXPECT_EQ(engine->authData->token, QStringLiteral("refreshed"));
    // A null session stands for signing out and must clear the context's copy too.
    container.notifier(talvano::authorizationDataProvider).setState(nullptr);
    EXPECT_EQ(engine->authData, nullptr);
}

TEST(MainStartup, TheMainContainerHoldsTheShellsParts) {
    Process p(testsupport::freshDir(QStringLiteral("support")));
    auto& container = *p.main().container();
    platform::Store& store = *p.main().store();
    // Each entry pairs the box the container gives out with the box of the same name in the store;
    // they must be the same object, so that both see one state.
    const std::vector<std::pair<const char*, std::pair<platform::Box*, platform::Box*>>> boxes = {
        {"settings", {container.read(talvano::settingsBoxProvider), store.box(QStringLiteral("settings"))}},
        {"codecs", {container.read(talvano::codecsBoxProvider), store.box(QStringLiteral("codecs"))}},
        {"user_devs",
         {container.read(talvano::userDevicesBoxProvider), store.box(QStringLiteral("user_devs"))}},
    };
    for (const auto& [name, pair] : boxes) {
        // Checked on its own because two null pointers would also compare equal.
        EXPECT_NE(pair.first, nullptr) << name;
        EXPECT_EQ(pair.first, pair.second) << name;
    }
    platform::WindowController* controller = container.read(talvano::mainWindowControllerProvider);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller, p.main().windowController());
    EXPECT_EQ(controller->window(), p.hub->window(0));
    EXPECT_EQ(container.read(talvano::engineInstanceProvider), p.main().engineInstance());
    EXPECT_EQ(container.read(talvano::windowLinkProvider).hub(), p.hub.get());
    // These two checks only establish that the hooks are set; neither hook is run here.
    EXPECT_TRUE(container.read(talvano::awayTimerHookProvider).refreshTimerForAwayStatus);
    EXPECT_TRUE(container.read(talvano::firstFrameHookProvider).afterFirstFrame);

    const talvano::AppStateServices services = container.read(talvano::appStateServicesProvider);
    EXPECT_EQ(services.windowLink.hub(), p.hub.get());
    EXPECT_EQ(services.windowLink.windowId(), 0);
    EXPECT_EQ(services.texts, container.read(talvano::localizationsProvider));
    EXPECT_TRUE(services.initSystemTray);
    EXPECT_TRUE(services.showLoading);
    EXPECT_TRUE(services.dismissLoading);
}

TEST(MainStartup, AppExitHidesClosesTheStoreAndEndsWithZero) {
    const QString support = testsupport::freshDir(QStringLiteral("support"));
    Process p(support);
    ASSERT_TRUE(p.hub->window(0)->isVisible());
    // Calls the exit hook of the Process instead of ending the program, which is why the window
    // and the store can still be looked at afterwards.
    talvano::appExit(*p.main().container());
    EXPECT_EQ(p.exitStatus, 0);
    EXPECT_FALSE(p.hub->window(0)->isVisible());
    EXPECT_TRUE(p.main().store()->isClosed());
    // The folder is free for the next start.
    platform::NullLogger log;
    // Opening throws while the folder is held, so getting through shows that the lock was released
    // although the old Process still exists. The opened store is a temporary and is closed again
    // at once.
    EXPECT_NO_THROW(platform::Store::open(support + QStringLiteral("/persist"), log));
}

TEST(MainStartup, TheRealRootViewStartsAtTheSignInRouteUnderItsOverlay) {
    // Without a rootView hook the instance builds its own view. The bare widget that Process
    // installs by default has no router and no overlay to test.
    Process p(testsupport::freshDir(QStringLiteral("support")), QStringLiteral("1.0.0"),
              [](AppHooks& hooks) { hooks.rootView = nullptr; });
    auto* app = qobject_cast<QWidget*>(p.main().rootView());
    auto* root = dynamic_cast<talvano::CommunicatorApp*>(app);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parentWidget(), p.hub->window(0));
    ASSERT_NE(root->router(), nullptr);
    EXPECT_EQ(root->router()->location(), QStringLiteral("/login"));
    talvano::LoadingOverlay* overlay = p.main().loadingOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parentWidget(), root);
    // The app-wide state's loading steps reach this window's overlay.
    const talvano::AppStateServices services = p.main().container()->read(talvano::appStateServicesProvider);
    services.showLoading(QStringLiteral("Loading"));
    EXPECT_TRUE(overlay->isShowingStatus());
    EXPECT_EQ(overlay->text(), QStringLiteral("Loading"));
    // The overlay covers the whole root view, not just the area around its text.
    EXPECT_EQ(overlay->geometry(), root->rect());
    services.dismissLoading();
    // Checked without running events in between, so dismissing must hide the overlay before the
    // call returns.
    EXPECT_FALSE(overlay->isVisible());
}

// Threads of the process named as Qt names those of its thread pools.
int pooledThreads() {
    int count = 0;
    // Linux lists each thread of the process as a folder here, and its comm file holds the
    // thread's name.
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The file ends with a line break, hence the trimming. The kernel keeps at most 15
        // characters of a thread name, and \"Thread (pooled)\" has exactly 15, so the full name
        // can be compared.
        if (readFile(QStringLiteral("/proc/self/task/%1/comm").arg(task)).trimmed() ==
            QStringLiteral("Thread (pooled)")) {
            ++count;
        }
    }
    return count;
}

TEST(MainStartup, TheFirstFramesDimmedBackdropsStartNoPaintThreads) {
    Process p(testsupport::freshDir(QStringLiteral("support")), QStringLiteral("1.0.0"),
              [](AppHooks& hooks) { hooks.rootView = nullptr; });
    QWidget* window = p.hub->window(0);
    ASSERT_NE(window, nullptr);
    // Taken after start-up, so pool threads that already exist do not count against the painting;
    // only a change between here and the second count fails.
    const int before = pooledThreads();
    // Without a notification service the sign-in page opens its alert over a dimmed window;
    // the loading overlay dims it as well.
    window->resize(1280, 1000);
    const talvano::AppStateServices services = p.main().container()->read(talvano::appStateServicesProvider);
    services.showLoading(QStringLiteral("Loading"));
    drainEvents();
    QImage frame(window->size(), QImage::Format_ARGB32_Premultiplied);
    // Paints the window and its children into the image before returning, so the count that
    // follows comes after the painting.
    window->render(&frame);
    EXPECT_EQ(pooledThreads(), before);
    // Both backdrops were painted.
    EXPECT_TRUE(p.main().loadingOverlay()->isVisible());
    EXPECT_EQ(frame.pixelColor(2, 2).alpha(), 255);
    services.dismissLoading();
}

TEST(MainStartup, EveryTextOfTheSignInPageDrawsInTheDesignsTypeface) {
    Process p(testsupport::freshDir(QStringLiteral("support")), QStringLiteral("1.0.0"),
              [](AppHooks& hooks) { hooks.rootView = nullptr; });
    QWidget* window = p.hub->window(0);
    ASSERT_NE(window, nullptr);
    QStringList texts;
    // The search goes through all levels, so texts nested deep in the page are included.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const bool text = qobject_cast<QLabel*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                          qobject_cast<QAbstractButton*>(widget);
        // isVisibleTo() asks whether a widget would show when the window does; those hidden on
        // their own or inside a hidden parent are left out.
        if (!text || !widget->isVisibleTo(window)) {
            continue;
        }
        texts << QString::fromLatin1(widget->metaObject()->className());
        // QFontInfo reports the font that is really used, while the widget's QFont only tells what
        // was asked for. A typeface that failed to load would therefore be noticed here.
        EXPECT_EQ(QFontInfo(widget->font()).family(), QStringLiteral("Inter"))
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
    // Keeps the loop from passing with nothing to check: at least one input field must have been
    // among the visible widgets.
    EXPECT_TRUE(texts.contains(QStringLiteral("QLineEdit"))) << texts.join(QLatin1Char(' ')).toStdString();
    // Windows of their own, such as menus and dialogs, draw in it too.
    QMenu menu(window);
    EXPECT_EQ(QFontInfo(menu.font()).family(), QStringLiteral("Inter"));
}

TEST(SubWindowStartup, AdoptsTheHandedInContextAndSession) {
    // Both results are optional, so a page builder that did not run differs from one that got an
    // empty answer. They are declared ahead of the Process and so outlive the windows that write
    // to them.
    std::optional<Json> preparedArg;
    std::optional<QString> contactReply;
    Process p(testsupport::freshDir(QStringLiteral("support")), QStringLiteral("1.0.0"),
              [&](AppHooks& hooks) {
                  hooks.subWindows[WindowType::chat] =
                      [&](Json arg, platform::WindowLink link,
                          platform::Logger&) -> QCoro::Task<talvano::PreparedPage> {
                      preparedArg = arg;
                      // Asks window 0 while the page is still being prepared, so the start of this
                      // window waits for the answer. The number 42 travels as the text \"42\".
                      contactReply = co_await link.invokeMethod(0, QStringLiteral("findContactById"),
                                                                QString::number(arg["chatId"].get<int>()));
                      co_return talvano::PreparedPage{};
                  };
              });
    // As after the first frame; the handler below stands in for the main window's service.
    (void)p.main().container()->read(talvano::appStateControllerProvider);
    // The main window answers an unknown contact with the placeholder.
    std::vector<WindowId> callers;
    p.hub->setMethodHandler(
        0, [&callers](platform::WindowMethodCall call, WindowId from) -> QCoro::Task<std::optional<QString>> {
            // Recorded before answering, so the list shows who called and how often.
            callers.push_back(from);
            co_return call.method == QStringLiteral("findContactById") ? QStringLiteral("{\"id\":-1}")
                                                                       : QString();
        });
    auto& container = *p.main().container();
    // Must come before the window is created. The controller read above copies the session into
    // the main context, and that context is what the new window's start data is made from.
    container.notifier(talvano::authorizationDataProvider).setState(session());
    const auto mainEngine = p.main().engineInstance();

    // The last argument turns the window's argument into JSON; it already is JSON here, so it is
    // passed through as it stands.
    const auto controller = EngineInstance::createNewInstance<Json>(
        *p.hub, mainEngine, WindowType::chat, Json{{"chatId", 42}}, [](const Json& arg) { return arg; });
    EXPECT_EQ(controller.windowId, 1);
    // The start of the chat window and its round trip to window 0 run through events, so these
    // must be processed before the results are looked at.
    drainEvents(8);

    AppInstance& chat = *p.instances.at(1);
    ASSERT_TRUE(chat.started());
    EXPECT_EQ(chat.windowType(), WindowType::chat);
    EXPECT_EQ(chat.store(), nullptr) << "a sub-window opened a box";
    EXPECT_EQ(preparedArg, (Json{{"chatId", 42}}));
    EXPECT_EQ(contactReply, QStringLiteral("{\"id\":-1}"));
    // One entry with the value 1 means that the main window was asked exactly once, and by the new
    // window.
    EXPECT_EQ(callers, std::vector<WindowId>{1});

    const EngineInstance& engine = *chat.engineInstance();
    EXPECT_EQ(engine.windowConfig,
              (talvano::WindowConfig{WindowType::chat, talvano::windowControllerFromId(1)}));
    EXPECT_EQ(engine.appStorage, mainEngine->appStorage);
    EXPECT_EQ(engine.deviceInfo, mainEngine->deviceInfo);
    EXPECT_EQ(engine.configFile, mainEngine->configFile);
    EXPECT_DOUBLE_EQ(engine.minWindowHeight, mainEngine->minWindowHeight);
    // The folders, device data, config path and minimum height are handed over, but the package
    // data and the screen are not part of a sub-window's context.
    EXPECT_FALSE(engine.packageInfo);
    EXPECT_FALSE(engine.screen);
    ASSERT_NE(engine.authData, nullptr);
    // The tokens are equal but the record is separate, so changing a token in place in the main
    // window does not alter this window's copy.
    EXPECT_NE(engine.authData, mainEngine->authData) << "the sub-window shares the main window's record";
    const auto handed = chat.container()->read(talvano::authorizationDataProvider);
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->token, QStringLiteral("access-token-123"));
    EXPECT_EQ(handed->refreshToken, QStringLiteral("refresh-token-456"));
    EXPECT_FALSE(p.hub->window(1)->isVisible()) << "the opener shows the window";

    const QString log = readFile(engine.appStorage.appLogs + QStringLiteral("/ui-chat.log"));
    EXPECT_TRUE(
        log.contains(QStringLiteral("init is successfull for WindowType.chat, args: [multi_window, 1, {")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("\"chatId\":42")));
    // The log line shows the start arguments, chat id included, but neither the session's member
    // name nor its tokens may appear in the file.
    for (const char* secret : {"authData", "access-token-123", "refresh-token-456"}) {
        EXPECT_FALSE(log.contains(QString::fromLatin1(secret))) << secret << " in " << log.toStdString();
    }
}

TEST(SubWindowStartup, ABadStartRequestClosesOnlyThatWindow) {
    Process p(testsupport::freshDir(QStringLiteral("support")));
    // A complete, valid context, so that the cases using it fail for their own defect and not for
    // a broken parent.
    const Json parent = p.main().engineInstance()->toJson();
    struct Case {
        const char* name;
        QString request;
    };
    const std::vector<Case> cases = {
        {"not JSON", QStringLiteral("{oops")},
        {"a main window",
         platform::dumpJsonText(Json{{"arg", Json::object()}, {"parent", parent}, {"windowType", "main"}})},
        {"no parent", platform::dumpJsonText(Json{{"arg", Json::object()}, {"windowType", "chat"}})},
        {"parent without folders",
         platform::dumpJsonText(Json{
             {"arg", Json::object()}, {"parent", Json{{"minWindowHeight", 800}}}, {"windowType", "chat"}})},
        {"arg is not a state",
         platform::dumpJsonText(Json{{"arg", 5}, {"parent", parent}, {"windowType", "fileTransfer"}})},
    };
    for (const Case& c : cases) {
        CapturedStdout out;
        const WindowId id = p.hub->createWindow(c.request);
        // The request is judged while events run, so the capture has to span both the creation and
        // this call.
        drainEvents(8);
        const QString printed = out.text();
        EXPECT_FALSE(p.hub->isOpen(id)) << c.name;
        EXPECT_TRUE(printed.contains(QStringLiteral("error while starting window %1: ").arg(id))) << c.name;
        // That name belongs to the handed-over context, so finding it in the output would mean
        // that the error message repeats the request text.
        EXPECT_FALSE(printed.contains(QStringLiteral("minWindowHeight")))
            << c.name << ": the request was printed";
        // Unlike a failed start of window 0, this must not end the process: the exit hook stays
        // unused, and the main window and its open boxes remain.
        EXPECT_FALSE(p.exitStatus) << c.name;
        EXPECT_TRUE(p.hub->isOpen(0)) << c.name;
        EXPECT_NE(p.main().store()->box(QStringLiteral("settings")), nullptr) << c.name;
    }
}

TEST(SubWindowStartup, OnlyChatAndTransferWindowsAreOpened) {
    Process p(testsupport::freshDir(QStringLiteral("support")));
    // The type is refused before a window is made, so afterwards the hub still lists window 0
    // alone.
    EXPECT_THROW(EngineInstance::createNewInstance<Json>(*p.hub, p.main().engineInstance(), WindowType::main,
                                                         Json::object(), [](const Json& arg) { return arg; }),
                 std::invalid_argument);
    EXPECT_EQ(p.hub->windowIds(), std::vector<WindowId>{0});
}

namespace {

// Returns the path so that writing a file and naming it fit in one expression. A failed opening is
// reported with EXPECT_TRUE because the ASSERT form needs a function without a return value.
QString writeFile(const QString& path, const std::string& text) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

} // namespace

TEST(StartEnvironment, TheProfileFolderAndTheCaFileComeFromTheirVariables) {
    const QString folder = testsupport::freshDir(QStringLiteral("env"));
    const auto authority = fakepbx::TestCertificates::create("Env CA");
    const QString caFile = writeFile(folder + QStringLiteral("/ca.pem"), authority->caCertificatePem());
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> variables;
        QString givenFolder; // already in the hooks
        QString folder;      // expected
        bool ca;
    };
    // The profile path is cleaned on the way in: folder/demo/../p becomes folder/p. In the last
    // case the variable is set as well, but a folder already in the hooks wins over it.
    const Case cases[] = {
        {"neither", {}, QString(), QString(), false},
        {"profile",
         {{talvano::profileFolderVariable, folder + QStringLiteral("/demo/../p")}},
         QString(),
         folder + QStringLiteral("/p"),
         false},
        {"ca", {{talvano::pbxCaFileVariable, caFile}}, QString(), QString(), true},
        {"both",
         {{talvano::profileFolderVariable, folder + QStringLiteral("/p")},
          {talvano::pbxCaFileVariable, caFile}},
         QString(),
         folder + QStringLiteral("/p"),
         true},
        {"hooks win",
         {{talvano::profileFolderVariable, folder + QStringLiteral("/p")}},
         QStringLiteral("/given"),
         QStringLiteral("/given"),
         false},
    };
    for (const auto& c : cases) {
        // Starts empty instead of copying the real environment, so variables set on the machine
        // cannot influence a case.
        QProcessEnvironment env;
        for (const auto& [name, value] : c.variables) {
            env.insert(name, value);
        }
        AppHooks hooks;
        hooks.applicationSupport = c.givenFolder;
        talvano::applyStartEnvironment(hooks, env);
        EXPECT_EQ(hooks.applicationSupport, c.folder) << c.name;
        // Stops the test on a mismatch, because the next check dereferences the optional.
        ASSERT_EQ(hooks.pbxCaCertificate.has_value(), c.ca) << c.name;
        if (c.ca) {
            EXPECT_EQ(*hooks.pbxCaCertificate, authority->caCertificate()) << c.name;
        }
    }
}

TEST(StartEnvironment, AnUnusableValueNamesItsVariable) {
    const QString folder = testsupport::freshDir(QStringLiteral("env"));
    const QString junk = writeFile(folder + QStringLiteral("/junk.pem"), "junk");
    // Among the unusable files are one that does not exist and one that can be read but holds no
    // certificate; both must be refused when the environment is applied, not later at a
    // connection.
    const std::vector<std::pair<QString, QString>> cases = {
        {talvano::profileFolderVariable, QString()},
        {talvano::pbxCaFileVariable, folder + QStringLiteral("/absent.pem")},
        {talvano::pbxCaFileVariable, junk},
        {talvano::pbxCaFileVariable, QString()},
    };
    for (const auto& [name, value] : cases) {
        QProcessEnvironment env;
        env.insert(name, value);
        AppHooks hooks;
        try {
            talvano::applyStartEnvironment(hooks, env);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << name.toStdString() << "=" << value.toStdString() << " accepted";
        } catch (const std::runtime_error& e) {
            const QString text = QString::fromUtf8(e.what());
            // The message begins with the variable's name and contains the refused value, so
            // whoever set it can see what to change.
            EXPECT_TRUE(text.startsWith(name)) << e.what();
            EXPECT_TRUE(text.contains(value)) << e.what();
        }
    }
}

TEST(StartEnvironment, ThePbxHostIsAHostOrHostAndPortAndAnythingElseIsRefusedInOneLine) {
    // Letter case and a trailing dot are kept, while a non-ASCII name is stored in its xn-- form.
    // The port must be a number from 1 to 65535: 8443 passes, 0 and 65536 do not. An IPv6 address
    // needs brackets, so [::1]:8443 passes and ::1 does not, and brackets around a name are
    // refused too.
    const struct {
        const char* value;
        const char* host; // nullptr: refused
    } cases[] = {
        {"pbx.example.com", "pbx.example.com"},
        {"pbx.example.com:8443", "pbx.example.com:8443"},
        {"PBX-1.example.com.", "PBX-1.example.com."},
        {"127.0.0.1:50443", "127.0.0.1:50443"},
        {"[::1]:8443", "[::1]:8443"},
        {"\u0430\u0442\u0441.example", "xn--80a8ac.example"},
        {"", nullptr},
        {"https://pbx.example.com", nullptr},
        {"pbx.example.com/webapi", nullptr},
        {"pbx.example.com?x=1", nullptr},
        {"user@pbx.example.com", nullptr},
        {" pbx.example.com", nullptr},
        {"pbx.example.com\n", nullptr},
        {"pbx.example.com:", nullptr},
        {"pbx.example.com:0", nullptr},
        {"pbx.example.com:65536", nullptr},
        {"pbx.example.com:http", nullptr},
        {"::1", nullptr},
        {"[::1", nullptr},
        {"[pbx.example.com]:80", nullptr},
        {"-pbx.example.com", nullptr},
        {"pbx..example.com", nullptr},
    };
    for (const auto& c : cases) {
        const QString value = QString::fromUtf8(c.value);
        QProcessEnvironment env;
        env.insert(talvano::pbxHostVariable, value);
        AppHooks hooks;
        try {
            talvano::applyStartEnvironment(hooks, env);
            // Reached only if nothing was thrown, so a case marked as refused fails here, before
            // its null pointer is used in the comparison.
            ASSERT_NE(c.host, nullptr) << c.value << " accepted";
            EXPECT_EQ(hooks.pbxHost, QString::fromUtf8(c.host)) << c.value;
        } catch (const std::runtime_error& e) {
            ASSERT_EQ(c.host, nullptr) << c.value << " refused: " << e.what();
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.startsWith(talvano::pbxHostVariable + QStringLiteral(": "))) << e.what();
            // Holds for the value that ends in a line break as well, so the message cannot repeat
            // such a value unchanged.
            EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << e.what();
            // A refused value must leave the setting unset, not half applied.
            EXPECT_FALSE(hooks.pbxHost);
        }
    }
    // Unset, the setting is left as it is.
    AppHooks hooks;
    talvano::applyStartEnvironment(hooks, QProcessEnvironment());
    EXPECT_FALSE(hooks.pbxHost);
}

// The zone is named in TZ only when the C library would read that same file by the name.
TEST(StartEnvironment, TheLocalZoneIsNamedOnlyWhenTheLinkLeadsToThatZoneFile) {
    // Stands in for the system's folders, so the result does not depend on the zone or the zone
    // files of the machine; the folder is removed when the test ends.
    QTemporaryDir root;
    const QString zones = root.path() + QStringLiteral("/share/zoneinfo");
    QDir().mkpath(zones + QStringLiteral("/Europe"));
    // A second tree holding a Paris file of its own. The relative name Europe/Paris fits both
    // trees, but only the one passed to the function below may yield a name.
    QDir().mkpath(root.path() + QStringLiteral("/other/zoneinfo/Europe"));
    for (const QString& file :
         {zones + QStringLiteral("/Europe/Paris"), zones + QStringLiteral("/Europe/Rome"),
          root.path() + QStringLiteral("/other/zoneinfo/Europe/Paris"),
          root.path() + QStringLiteral("/plain")}) {
        QFile zone(file);
        ASSERT_TRUE(zone.open(QIODevice::WriteOnly));
        zone.write("TZif");
    }
    // A name comes out only for a plain path to an existing file in the given tree. The tree's
    // folder itself gives none, nor does a path with \"..\", even though that one does lead to the
    // Rome file.
    const struct {
        const char* link; // where the link points, or "" for a file that is no link
        std::optional<std::string> name;
    } cases[] = {
        {"share/zoneinfo/Europe/Paris", "Europe/Paris"},
        {"other/zoneinfo/Europe/Paris", std::nullopt}, // the same name is another file
        {"plain", std::nullopt},
        {"share/zoneinfo/", std::nullopt},
        {"share/zoneinfo/Europe/../Europe/Rome", std::nullopt},
        {"share/zoneinfo/Europe/Lisbon", std::nullopt}, // dangling
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const QString localtime = root.path() + QStringLiteral("/localtime");
        // Clears the file or link of the previous round, as neither linking nor copying replaces
        // an existing one. Removing a link leaves its target alone.
        QFile::remove(localtime);
        if (*c.link) {
            ASSERT_TRUE(QFile::link(root.path() + QLatin1Char('/') + QString::fromUtf8(c.link), localtime));
        } else {
            // The same bytes as the Paris file but no link: the content alone must not produce a
            // name.
            ASSERT_TRUE(QFile::copy(zones + QStringLiteral("/Europe/Paris"), localtime));
        }
        EXPECT_EQ(talvano::linkedTimeZoneName(localtime.toStdString(), zones.toStdString()), c.name);
    }
}

TEST(MainStartup, TheGivenPbxHostIsStoredAsTheApiHostSettingAndKept) {
    const QString support = testsupport::freshDir(QStringLiteral("support"));
    {
        Process p(support, QStringLiteral("1.0.0"),
                  [](AppHooks& hooks) { hooks.pbxHost = QStringLiteral("pbx.example.test:8443"); });
        EXPECT_EQ(p.settings().get(QStringLiteral("apiHost")).toText(),
                  QStringLiteral("pbx.example.test:8443"));
        // Closes the store in an orderly way, as a user leaving the program would, before the
        // second start opens the same folder.
        talvano::appExit(*p.main().container());
    }
    // Started without the adjusting hook, so pbxHost is unset and the value can only come from the
    // settings written by the first run.
    Process again(support);
    EXPECT_EQ(again.settings().get(QStringLiteral("apiHost")).toText(),
              QStringLiteral("pbx.example.test:8443"))
        << "a later start without the variable keeps the host";
}

TEST(MainStartup, TheGivenCaIsTheOneThePbxClientsTrust) {
    const auto authority = fakepbx::TestCertificates::create("Hooks CA");
    // Runs both ways: without a given certificate the provider must be empty, which shows that the
    // value in the other run really comes from the hook.
    for (const bool given : {false, true}) {
        Process p(testsupport::freshDir(QStringLiteral("support")), QStringLiteral("1.0.0"),
                  [&](AppHooks& hooks) {
                      if (given) {
                          hooks.pbxCaCertificate = authority->caCertificate();
                      }
                  });
        const auto trusted = p.main().container()->read(talvano::apiTrustedCaProvider);
        // Also guards the dereference below, which is valid only when the provider holds a
        // certificate.
        ASSERT_EQ(trusted.has_value(), given);
        if (given) {
            EXPECT_EQ(*trusted, authority->caCertificate());
        }
    }
}
