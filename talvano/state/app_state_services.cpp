#include "talvano/state/app_state_services.h"

namespace talvano {

platform::Json unknownContactJson() {
    return platform::Json{{"id", -1},
                          {"contactType", "unknown"},
                          {"displayName", "???"},
                          {"name", nullptr},
                          {"pin", nullptr},
                          {"email", nullptr},
                          {"domainName", "???"},
                          {"isOperator", false},
                          {"position", nullptr},
                          {"numbers", platform::Json::array()}};
}

AppStateServices defaultAppStateServices() {
    AppStateServices services;
    services.texts = std::make_shared<TalvanoLocalizations>();
    services.contacts = std::make_shared<ContactDirectory>();
    return services;
}

} // namespace talvano
