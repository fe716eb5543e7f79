/*
 * Defines the functions that the call-history records declare in the header, through one macro
 * line per record, and CallHistory's copying, moving and memberwise comparison.
 */
#include "pbxrest/vats_api/call_history.h"

#include "pbxrest/vats_api/record_functions.h"

namespace pbxrest {

PBXREST_RECORD_FUNCTIONS(CallHistory_Direction_Item)
PBXREST_RECORD_FUNCTIONS(CallHistory_Record)
PBXREST_RECORD_FUNCTIONS(Abonent)
PBXREST_RECORD_FUNCTIONS(CallHistory)
PBXREST_VALUE_MEMBERS(CallHistory)
bool CallHistory::operator==(const CallHistory&) const = default;
PBXREST_RECORD_FUNCTIONS(CallHistoryResultSet)
PBXREST_RECORD_FUNCTIONS(FileData)

} // namespace pbxrest
