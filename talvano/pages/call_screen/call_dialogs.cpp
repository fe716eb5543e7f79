/*
 * Builds and opens the transfer dialog and the DTMF keypad dialog, and returns them already open.
 * The transfer dialog keeps no number itself: each edit of the field goes out through the caller's
 * hooks, and the blind-transfer button reads the number back through them. Field and button
 * therefore agree only if both hooks work on the same storage. The number becomes a SIP target
 * just before the transfer, so what is stored stays as typed.
 */
#include "talvano/pages/call_screen/call_dialogs.h"

#include "parlokit/bindings/call_controller.h"
#include "parlokit/models/fixed_account.h"
#include "talvano/components/alert_dialog.h"
#include "talvano/pages/active_calls/dtmf_panel.h"
#include "talvano/pages/call_buttons/call_view_kit.h"
#include "talvano/utils/number_conversion.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace talvano {

// The closures copy the hooks and the call id but hold the container by reference, so the
// container must outlive the dialog.
AlertDialog* openTransferDialog(QWidget* window, platform::ProviderContainer& container,
                                const QString& callId, TransferDialogHooks hooks) {
    const CallViewKit kit = callViewKit(container);
    const AlertStyle style = AlertStyle::of(kit.design);
    auto* content = new QWidget;
    // The tip's height below is worked out for exactly this width, so content and tip must go on
    // sharing the constant.
    constexpr int contentWidth = 380;
    content->setFixedWidth(contentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* label = new QLabel(kit.texts->number(), content);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(kit.colors.grey().name()));
    column->addWidget(label);
    auto* field = new QLineEdit(content);
    field->setObjectName(QStringLiteral("transferNumberField"));
    column->addWidget(field);
    auto* error = new QLabel(content);
    error->setObjectName(QStringLiteral("transferNumberError"));
    error->setTextFormat(Qt::PlainText);
    error->setStyleSheet(QStringLiteral("color: %1;").arg(kit.colors.alert().name()));
    error->hide();
    column->addWidget(error);
    auto* tip = new QLabel(kit.texts->transferTip(), content);
    tip->setWordWrap(true);
    tip->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(kit.colors.grey().name()));
    // A wrapped label does not ask for the height of its lines by itself.
    tip->setMinimumHeight(tip->heightForWidth(contentWidth) + 4);
    column->addWidget(tip);

    // Opening the dialog clears the number; the field starts empty.
    hooks.setTransferNumber(QString());
    const QString emptyText = kit.texts->emptyError(kit.texts->number());
    // The field is empty from the start and textChanged needs a change, so the error stays hidden
    // until the last character is deleted. An edit after a refusal also puts the empty-field text
    // back, and hides it while there is a number.
    QObject::connect(field, &QLineEdit::textChanged, field, [hooks, error, emptyText](const QString& text) {
        hooks.setTransferNumber(text);
        error->setText(emptyText);
        error->setVisible(text.isEmpty());
    });

    // The buttons are made before the dialog they close, so they share this holder, which is
    // filled further down. The QPointer inside turns null once the dialog is destroyed, hence the
    // checks before close().
    auto dialog = std::make_shared<QPointer<AlertDialog>>();
    auto* attended = dialogButton(
        style.accent, [hooks] { hooks.attended(); }, kit.texts->transferAttended());
    attended->setObjectName(QStringLiteral("attendedTransfer"));
    auto* blind = dialogButton(
        style.accent,
        [hooks, dialog, error, emptyText, refusedText = kit.texts->errorMakingCall(), &container, callId] {
            const QString number = hooks.transferNumber();
            if (number.isEmpty()) {
                error->setText(emptyText);
                error->show();
                return;
            }
            // Typed or pasted line breaks, or any in the domain, must not become SIP header lines.
            const std::optional<QString> target = callTargetUri(number, signedInDomainName(container));
            // Without a target nothing is sent, and the dialog stays open with the number still in
            // the field to be corrected.
            if (!target) {
                error->setText(refusedText);
                error->show();
                return;
            }
            if (*dialog) {
                (*dialog)->close();
            }
            (void)parlokit::CallController::transfer(parlokit::fixedAccountId(), callId, *target);
        },
        kit.texts->transferBlind());
    blind->setObjectName(QStringLiteral("blindTransfer"));

    AlertContent alert;
    alert.title = kit.texts->enterNumberForTrasnfer();
    alert.content = content;
    alert.buttons = {attended, blind};
    // This control clears the stored number itself; the blind-transfer path does not, and leaves
    // that to the next opening.
    alert.onCloseControl = [hooks, dialog] {
        hooks.setTransferNumber(QString());
        if (*dialog) {
            (*dialog)->close();
        }
    };
    *dialog = new AlertDialog(window, style, std::move(alert));
    (*dialog)->open();
    field->setFocus(Qt::OtherFocusReason);
    return *dialog;
}

AlertDialog* openDtmfDialog(QWidget* window, platform::ProviderContainer& container) {
    const CallViewKit kit = callViewKit(container);
    AlertContent alert;
    alert.title = kit.texts->dtmfTitle();
    alert.content = new DTMFPanel(container);
    auto* dialog = new AlertDialog(window, AlertStyle::of(kit.design), std::move(alert));
    dialog->open();
    return dialog;
}

} // namespace talvano
