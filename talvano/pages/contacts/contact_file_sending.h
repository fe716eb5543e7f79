#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"

#include <QString>

#include <functional>

namespace talvano {

// What the contact row's "Send file" needs of the file transfers. Unset (as now), the entry is
// shown disabled; the file-transfer screens fill it by overriding the provider.
struct ContactFileSending {
    // Whether a transfer window may be opened now (one transfer at a time).
    std::function<bool(platform::ProviderContainer&)> canShowSingleFileTransferWindow;
    // Starts sending the picked file to the user's login, with its window.
    std::function<void(platform::ProviderContainer&, const QString& login, const QString& filePath)>
        newFileForTransfer;

    bool isAvailable() const { return canShowSingleFileTransferWindow && newFileForTransfer; }
};

inline const platform::Provider<ContactFileSending> contactFileSendingProvider{
    "contactFileSendingProvider", [](platform::Ref&) { return ContactFileSending{}; }};

} // namespace talvano
