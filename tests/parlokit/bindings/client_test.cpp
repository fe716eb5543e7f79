/*
 * Checks the client's life cycle through the engine's journal: start-up order, the paths passed
 * on, the single client slot, a failed start, renderers and exit. Tests that need a running engine
 * call startEngine; the others call init and start themselves to look at a single step. The slot
 * is emptied after each test, so every test begins without a client.
 */
#include "binding_fixture.h"

#include "parlokit/bindings/library_context.h"
#include "parlokit/bindings/native_errors.h"

#include <QFile>

#include <filesystem>

using namespace parlokit;
using namespace parlotest;
using json = nlohmann::json;

using ClientTest = BindingTest;

TEST_F(ClientTest, StartUpRunsInTheEngineOrder) {
    startEngine();
    std::vector<std::string> ops;
    for (const auto& e : journal()) {
        const std::string op = e.value("op", "");
        // rfind with position 0 matches at the start of the string alone, so this is a prefix
        // test; entries with other prefixes are left out of the comparison.
        if (op.rfind("vm_", 0) == 0 || op.rfind("library_", 0) == 0 || op.rfind("cache_", 0) == 0 ||
            op.rfind("Client.", 0) == 0)
            ops.push_back(op);
    }
    EXPECT_EQ(ops,
              (std::vector<std::string>{"vm_dl_initialize", "library_callbacks_queue_init", "Client.make",
                                        "cache_vm_handle", "Client.register_finalizer", "Client.initLibrary",
                                        "Client.startLibrary", "Client.loadSignals"}));
    // Making the client and starting the library must both name this queue, or callbacks would be
    // posted somewhere other than where the binding listens.
    const int32_t queue = LibraryContext::isolateId();
    EXPECT_EQ(lastEntry("Client.make")["queue"], queue);
    EXPECT_EQ(lastEntry("Client.initLibrary")["args"]["level"], 3);
    auto start = lastEntry("Client.startLibrary");
    EXPECT_EQ(start["queue"], queue);
    EXPECT_EQ(start["args"]["configPath"], (folder + QStringLiteral("/sip.yaml")).toStdString());
    // The asset folder is resolved from the executable, not from the working directory: a binary
    // in /x/bin gives /x/bin/data/assets/packages/parlokit/assets.
    const auto exeFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(start["args"]["assetDir"], (exeFolder / "data/assets/packages/parlokit/assets").string());
}

TEST_F(ClientTest, TheConfigurationPathHasOneSeparator) {
    EXPECT_EQ(AppClientController::configurationPath(QStringLiteral("/a/b")),
              QStringLiteral("/a/b/sip.yaml"));
    EXPECT_EQ(AppClientController::configurationPath(QStringLiteral("/a/b/")),
              QStringLiteral("/a/b/sip.yaml"));
    AppClientController::init();
    // The folder now ends in a slash, yet the engine must receive the same path as without it.
    EXPECT_TRUE(AppClientController::start(folder + QStringLiteral("/")));
    EXPECT_EQ(lastEntry("Client.startLibrary")["args"]["configPath"],
              (folder + QStringLiteral("/sip.yaml")).toStdString());
}

TEST_F(ClientTest, TheClientIsSetOnceAndReadOnlyAfterInit) {
    // Before init there is no client, so both reading it and starting throw.
    EXPECT_THROW(AppClientController::client(), LateInitializationError);
    EXPECT_THROW(AppClientController::start(folder), LateInitializationError);
    AppClientController::init();
    EXPECT_NO_THROW(AppClientController::client());
    EXPECT_THROW(AppClientController::init(), LateInitializationError);
    // The second init must throw before it makes another native client, so the journal still holds
    // one.
    EXPECT_EQ(entriesOf("Client.make").size(), 1u);
}

TEST_F(ClientTest, AFailedStartStillTakesTheListeners) {
    QFile::remove(folder + QStringLiteral("/sip.yaml"));
    QFile broken(folder + QStringLiteral("/sip.yaml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The bracket is never closed, so this is not valid YAML and the engine cannot load it.
    broken.write("engine: [not, a, map\n");
    // Closing flushes the text to disk before start reads the file.
    broken.close();
    AppClientController::init();
    // A bad configuration is reported as false, not as an exception, and the client stays usable
    // for loadNotifiers.
    EXPECT_FALSE(AppClientController::start(folder));
    AppClientController::loadNotifiers(call, configuration, presence, video);
    EXPECT_FALSE(lastEntry("Client.loadSignals").is_null());
}

TEST_F(ClientTest, RenderersAreMadeReadResizedAndRemoved) {
    startEngine();
    Client& client = AppClientController::client();
    EXPECT_TRUE(client.renderers().isEmpty());
    // The Cyrillic id shows that text survives the conversion to UTF-8 on the way in and back to
    // QString on the way out.
    EXPECT_TRUE(client.addRenderer(QStringLiteral("видео-1"), 640, 480));
    EXPECT_EQ(lastEntry("Client.addRenderer")["args"],
              (json{{"id", "видео-1"}, {"width", 640}, {"height", 480}}));
    EXPECT_EQ(client.renderers(), QStringList{QStringLiteral("видео-1")});
    client.updateRendererDims(QStringLiteral("видео-1"), 320, 240);
    EXPECT_EQ(lastEntry("Client.updateRendererDims")["args"],
              (json{{"id", "видео-1"}, {"width", 320}, {"height", 240}}));
    const RendererConfiguration conf = client.getRendererConf(QStringLiteral("видео-1"));
    // The configuration must show the updated 320 by 240, not the 640 by 480 given at creation.
    EXPECT_EQ(conf.width, 320);
    EXPECT_EQ(conf.height, 240);
    // No frame rate was passed in, so the test asks just for a positive one.
    EXPECT_GT(conf.fps, 0);
    client.removeRenderer(QStringLiteral("видео-1"));
    EXPECT_EQ(lastEntry("Client.removeRenderer")["args"]["id"], "видео-1");
    EXPECT_TRUE(client.renderers().isEmpty());
}

TEST_F(ClientTest, ExitStopsTheEngineAndTheWorkerIsJoined) {
    startEngine();
    EXPECT_TRUE(LibraryContext::workerRunning());
    AppClientController::client().exit();
    EXPECT_FALSE(lastEntry("Client.exit").is_null());
    // The worker may end some time after exit returns, so the event loop is run until it has, for
    // at most the default 5000 ms.
    ASSERT_TRUE(pumpUntil([] { return !LibraryContext::workerRunning(); }));
}
