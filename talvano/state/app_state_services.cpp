#include "talvano/state/app_state_services.h"

#include "talvano/state/provider_contact_directory.h"

namespace talvano {

namespace {

// Until the video state holder comes, the engine's video events go nowhere.
class IdleVideoListener final : public parlokit::VideoNotifier {
public:
    void startCapture(const QString&) override {}
    void stopCapture(const QString&) override {}
    void decodingStarted(const QString&, const QString&, int, int, bool) override {}
    void decodingStopped(const QString&, const QString&, bool) override {}
    void deviceAdded(const QString&) override {}
};

} // namespace

platform::Json unknownContactJson() {
    return Contact::unknown().toJson();
}

AppStateServices defaultAppStateServices() {
    AppStateServices services;
    services.texts = std::make_shared<TalvanoLocalizations>();
    services.contacts = std::make_shared<ProviderContactDirectory>();
    services.videoListener = std::make_shared<IdleVideoListener>();
    return services;
}

} // namespace talvano
