#include "platform/json/json_instances.h"

PLATFORM_JSON_MEMBERS(template, nlohmann::ordered_json)
