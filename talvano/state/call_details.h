#pragma once

// The call details records live with the contact records.
#include "talvano/models/call_details.h"
