#pragma once

// The app-wide state holds the campaign record the account page announces.
#include "talvano/models/webview/campaign.h"
