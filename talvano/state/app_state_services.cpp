/*
 * Builds the services the main window's controller starts with: texts and a contact directory,
 * while chats, transfers and the callbacks stay empty until a layer supplies them.
 */
#include "talvano/state/app_state_services.h"

#include "talvano/state/provider_contact_directory.h"

namespace talvano {

AppStateServices::AppStateServices() = default;
AppStateServices::AppStateServices(const AppStateServices&) = default;
AppStateServices::AppStateServices(AppStateServices&&) noexcept = default;
AppStateServices& AppStateServices::operator=(const AppStateServices&) = default;
AppStateServices& AppStateServices::operator=(AppStateServices&&) noexcept = default;
AppStateServices::~AppStateServices() = default;

platform::Json unknownContactJson() {
    // Derived from the Contact placeholder itself, so both forms of the unknown contact stay in
    // step.
    return Contact::unknown().toJson();
}

AppStateServices defaultAppStateServices() {
    AppStateServices services;
    services.texts = std::make_shared<TalvanoLocalizations>();
    services.contacts = std::make_shared<ProviderContactDirectory>();
    return services;
}

} // namespace talvano
