/*
 * Compiles the JSON reading, writing and hashing of the sound-file record.
 */
#include "pbxrest/vats_api/media_file.h"

#include "pbxrest/vats_api/record_functions.h"

namespace pbxrest {

PBXREST_RECORD_FUNCTIONS(MediaFile)

} // namespace pbxrest
