#pragma once

// Every record and enumeration of the PBX API.

#include "pbxrest/vats_api/call_history.h"
#include "pbxrest/vats_api/contact_book.h"
#include "pbxrest/vats_api/domain_settings.h"
#include "pbxrest/vats_api/enums.h"
#include "pbxrest/vats_api/media_file.h"
#include "pbxrest/vats_api/sign_in_models.h"
#include "pbxrest/vats_api/user_settings.h"
