#pragma once

#include "talvano/components/alert_dialog.h"
#include "talvano/icons/alert_type.h"
#include "talvano/icons/x16x16.h"
#include "talvano/l10n/talvano_localizations.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPushButton;

namespace talvano {

// What every alert of a window is built with: its catalogue, its 16-pixel icon set (none:
// no pictures) and its style.
struct AlertKit {
    const TalvanoLocalizations* texts = nullptr;
    const icons::x16x16* icons = nullptr;
    AlertStyle style = AlertStyle::of(Design::korvel);
};

// The picture of an alert kind: message_attention for errors, message_info for info, else none.
std::optional<SvgGenImage> getAlertImage(const icons::x16x16* icons, AlertType type);

struct SimpleAlertOptions {
    // A grey Cancel button after OK: runs closeFun, then closes.
    bool cancelButton = false;
    // Run by Cancel and by the corner control; the corner control then leaves the dialog open.
    std::function<void()> closeFun;
    // Shown below the text; the dialog takes it over.
    QWidget* content = nullptr;
    // When given, an accent OK button runs it, then closes.
    std::function<void()> onOk;
};

// A modal alert over the whole window; returns at once (no nested event loop). Texts are
// shown as plain text; an absent text leaves the description out.
void simpleAlert(QWidget* window, const AlertKit& kit, AlertType type, const std::optional<QString>& title,
                 const std::optional<QString>& text, SimpleAlertOptions options = {});

// A modal dialog with one text field; returns at once. The field's text reaches the caller
// only through onChange. The first (accent) button runs its action and leaves the dialog open;
// further buttons follow it in order; the corner control runs onClose.
void simpleTextFieldAlert(const QString& firstButtonLabel, QWidget* window, const AlertKit& kit,
                          const std::optional<QString>& title, const QString& fieldLabel,
                          std::function<void(const QString&)> onChange, std::function<void()> onFirstButton,
                          std::function<void()> onClose, std::vector<QPushButton*> moreButtons,
                          const QString& explanation);

} // namespace talvano
