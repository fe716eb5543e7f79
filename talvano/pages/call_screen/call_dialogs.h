#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace talvano {

class AlertDialog;

// What the transfer dialog reads and writes in the call screen: the typed number, kept
// in step with the field, and the target of an attended transfer.
struct TransferDialogHooks {
    std::function<void(const QString&)> setTransferNumber;
    std::function<QString()> transferNumber;
    std::function<void()> attended;
};

// The dialog that asks for the number to transfer the call to. "Blind transfer" with a
// number closes it and hands the call to that number's SIP address in the signed-in
// domain; with an empty number it shows the field's error and stays open.
AlertDialog* openTransferDialog(QWidget* window, platform::ProviderContainer& container,
                                const QString& callId, TransferDialogHooks hooks);

// The dialog with the DTMF keypad.
AlertDialog* openDtmfDialog(QWidget* window, platform::ProviderContainer& container);

} // namespace talvano
