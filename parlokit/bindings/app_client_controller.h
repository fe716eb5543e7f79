#pragma once

#include "parlokit/bindings/client.h"

#include <QString>

#include <memory>

namespace parlokit {

class CallNotifier;
class ConfigurationNotifier;
class PresenceNotifier;
class VideoNotifier;
struct AppClientControllerTestAccess;

// The start-up facade of the engine: opens the binding, makes the one engine
// client, starts the engine and registers the four listeners. UI thread only.
class AppClientController {
public:
    // Opens the binding library (LibraryContext::init) and makes the client. A
    // second call fails with LateInitializationError; a failing init leaves
    // `client` unset.
    static void init();
    // initLibrary(3), then startLibrary with <storageFolder>/sip.yaml and the
    // engine's asset folder; the result of startLibrary.
    static bool start(const QString& storageFolder);
    // The notifiers of the call, configuration, presence and video state, in that
    // order, become the client's listeners.
    static void loadNotifiers(CallNotifier& call, ConfigurationNotifier& configuration,
                              PresenceNotifier& presence, VideoNotifier& video);
    // The one client; LateInitializationError before init.
    static Client& client();
    static bool hasClient();

    // Platform tables.
    static QString bindingLibraryName();
    static QString engineAssetFolder();
    static QString configurationPath(const QString& storageFolder);

private:
    static std::shared_ptr<Client>& clientSlot();
    friend struct AppClientControllerTestAccess;
};

} // namespace parlokit
