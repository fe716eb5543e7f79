/*
 * Builds two kinds of modal dialog from an AlertKit: a message with optional OK and Cancel
 * buttons, and a form with one text field. Both fill an AlertContent with texts, widgets, buttons
 * and the handler of the corner control, hand it to a new AlertDialog and open that without
 * waiting. Whatever happens afterwards runs in callbacks, so these hold their own copies of what
 * they need. The message alert's buttons have to exist before the dialog they close, and a shared
 * slot bridges that gap.
 */
#include "talvano/components/simple_alert.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace talvano {

namespace {

constexpr int textFieldWidth = 550;
constexpr int textFieldGap = 15;

// The dialog a button closes, known only once the dialog exists.
using DialogSlot = std::shared_ptr<QPointer<AlertDialog>>;

// The slot holds a QPointer, which turns null once the dialog is destroyed, so a callback that has
// already got rid of the dialog makes this a no-op. The slot does not own the dialog.
void closeIn(const DialogSlot& slot) {
    if (*slot) {
        (*slot)->close();
    }
}

} // namespace

// A missing icon set yields no picture, whatever the kind, so the caller can pass the kit's
// pointer on unchecked.
std::optional<SvgGenImage> getAlertImage(const icons::x16x16* icons, AlertType type) {
    if (!icons) {
        return std::nullopt;
    }
    switch (type) {
    case AlertType::error:
        return icons->messageAttention();
    case AlertType::info:
        return icons->messageInfo();
    case AlertType::none:
        break;
    }
    return std::nullopt;
}

void simpleAlert(QWidget* window, const AlertKit& kit, AlertType type, const std::optional<QString>& title,
                 const std::optional<QString>& text, SimpleAlertOptions options) {
    // Stands in when the kit has no catalogue. The reference below may point to this local, so it
    // must not be captured by a callback that runs after the return.
    const TalvanoLocalizations fallbackTexts;
    const TalvanoLocalizations& texts = kit.texts ? *kit.texts : fallbackTexts;
    // Starts out holding null: the button callbacks capture the slot now, and the dialog is stored
    // in it only after its constructor has taken the finished content.
    const auto slot = std::make_shared<QPointer<AlertDialog>>();
    AlertContent content;
    content.picture = getAlertImage(kit.icons, type);
    content.title = title;
    content.text = text;
    content.content = options.content;
    if (options.onOk) {
        content.buttons.push_back(dialogButton(
            kit.style.accent,
            [slot, onOk = options.onOk] {
                // The caller's action runs while the dialog is still open, and closing follows.
                onOk();
                closeIn(slot);
            },
            texts.ok()));
    }
    if (options.cancelButton) {
        content.buttons.push_back(dialogButton(
            kit.style.cancel,
            [slot, closeFun = options.closeFun] {
                if (closeFun) {
                    closeFun();
                }
                closeIn(slot);
            },
            texts.cancel()));
    }
    content.onCloseControl = options.closeFun;
    auto* dialog = new AlertDialog(window, kit.style, std::move(content));
    *slot = dialog;
    dialog->open();
}

void simpleTextFieldAlert(const QString& firstButtonLabel, QWidget* window, const AlertKit& kit,
                          const std::optional<QString>& title, const QString& fieldLabel,
                          std::function<void(const QString&)> onChange, std::function<void()> onFirstButton,
                          std::function<void()> onClose, std::vector<QPushButton*> moreButtons,
                          const QString& explanation) {
    const TalvanoLocalizations fallbackTexts;
    const TalvanoLocalizations& texts = kit.texts ? *kit.texts : fallbackTexts;

    auto* field = new QWidget;
    field->setObjectName(QStringLiteral("alertTextField"));
    auto* layout = new QVBoxLayout(field);
    layout->setContentsMargins(0, textFieldGap, 0, 0);
    auto* label = new QLabel(fieldLabel, field);
    label->setTextFormat(Qt::PlainText);
    auto* edit = new QLineEdit(field);
    edit->setObjectName(QStringLiteral("alertTextEdit"));
    edit->setFixedWidth(textFieldWidth);
    auto* error = new QLabel(field);
    error->setObjectName(QStringLiteral("alertTextError"));
    error->setTextFormat(Qt::PlainText);
    error->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    // Hidden until the first edit, so a fresh, still empty field does not greet the user with an
    // error.
    error->hide();
    auto* helper = new QLabel(explanation, field);
    helper->setObjectName(QStringLiteral("alertTextHelper"));
    helper->setTextFormat(Qt::PlainText);
    helper->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(error);
    layout->addWidget(helper);
    // Fetched here and captured as a string, because the catalogue may be the local fallback,
    // which is gone by the time the user types.
    const QString emptyText = texts.emptyError(fieldLabel);
    // Each change sets the error's visibility first and then reports the text, the empty one
    // included, so the caller has to deal with empty input itself. A single space counts as
    // filled.
    QObject::connect(edit, &QLineEdit::textChanged, field,
                     [error, emptyText, onChange = std::move(onChange)](const QString& value) {
                         error->setText(emptyText);
                         error->setVisible(value.isEmpty());
                         if (onChange) {
                             onChange(value);
                         }
                     });

    AlertContent content;
    content.title = title;
    content.content = field;
    content.buttons.push_back(dialogButton(kit.style.accent, std::move(onFirstButton), firstButtonLabel));
    for (QPushButton* button : moreButtons) {
        content.buttons.push_back(button);
    }
    content.onCloseControl = std::move(onClose);
    auto* dialog = new AlertDialog(window, kit.style, std::move(content));
    dialog->open();
}

} // namespace talvano
