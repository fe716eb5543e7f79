/*
 * Keeps the process's one Client and works out the paths it is started with. init() must come
 * first: start() and loadNotifiers() reach the client through client(), which throws while there
 * is none.
 */
#include "parlokit/bindings/app_client_controller.h"

#include "parlokit/bindings/library_context.h"
#include "parlokit/bindings/native_errors.h"

#include <filesystem>
#include <system_error>

namespace parlokit {

namespace {

// Where the application's own assets lie below "data/" next to the executable.
constexpr const char* applicationAssetFolder = "assets";

// Gives an empty path instead of throwing when the link cannot be resolved.
std::filesystem::path executablePath() {
    std::error_code ec;
    auto exe = std::filesystem::canonical("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe;
}

} // namespace

// Returned by reference so that init() can fill the same pointer the other methods read.
std::shared_ptr<Client>& AppClientController::clientSlot() {
    static std::shared_ptr<Client> client;
    return client;
}

QString AppClientController::bindingLibraryName() {
#if defined(_WIN32)
    return QStringLiteral("parlo_bindings.dll");
#elif defined(__APPLE__)
    return QStringLiteral("libparlo_bindings.dylib");
#else
    // The engine's binding library on Linux is a shared object.
    return QStringLiteral("libparlo_bindings.so");
#endif
}

QString AppClientController::engineAssetFolder() {
#if defined(__APPLE__)
    auto contents = executablePath().parent_path().parent_path();
    auto folder = contents / "Frameworks/App.framework/Versions/A/Resources/" / applicationAssetFolder /
                  "packages/parlokit/assets";
    return QString::fromStdString(folder.string());
#elif defined(__linux__) || defined(_WIN32)
    // For /opt/app/host this gives /opt/app/data/assets/packages/parlokit/assets. The folder is
    // not checked for existence.
    auto folder =
        executablePath().parent_path() / "data/" / applicationAssetFolder / "packages/parlokit/assets";
    return QString::fromStdString(folder.string());
#else
    return QString();
#endif
}

QString AppClientController::configurationPath(const QString& storageFolder) {
    auto path = std::filesystem::path(storageFolder.toStdString()) / "sip.yaml";
    return QString::fromStdString(path.string());
}

void AppClientController::init() {
    auto& slot = clientSlot();
    if (slot)
        throw LateInitializationError("Field 'client' has already been initialized.");
    // The library context is set up before the client is made. If either step throws, the slot
    // stays empty and hasClient() still answers false.
    LibraryContext::init(bindingLibraryName());
    slot = Client::make();
}

// Throws when init() has not run; otherwise the result is what startLibrary returns. The library
// is initialized before it is started.
bool AppClientController::start(const QString& storageFolder) {
    Client& c = client();
    c.initLibrary(3);
    return c.startLibrary(configurationPath(storageFolder), engineAssetFolder());
}

void AppClientController::loadNotifiers(CallNotifier& call, ConfigurationNotifier& configuration,
                                        PresenceNotifier& presence, VideoNotifier& video) {
    client().loadSignals(call, configuration, presence, video);
}

Client& AppClientController::client() {
    auto& slot = clientSlot();
    if (!slot)
        throw LateInitializationError("Field 'client' has not been initialized.");
    return *slot;
}

// Lets callers test for the client without the exception that client() throws.
bool AppClientController::hasClient() {
    return static_cast<bool>(clientSlot());
}

} // namespace parlokit
