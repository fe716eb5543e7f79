/*
 * Compiles once the JSON library members that the header declares extern.
 */
#include "platform/json/json_instances.h"

PLATFORM_JSON_MEMBERS(template, nlohmann::basic_json<nlohmann::ordered_map>)
