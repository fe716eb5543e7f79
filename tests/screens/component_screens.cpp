/*
 * Fills a screen's window with one generic widget, a loading overlay or an alert dialog, over a
 * plain labelled page. Each screen function lays out that page first and then puts the widget on
 * the same window. Both alert screens go through one helper whose two flags choose the icon and
 * the buttons, while title and text stay the same and follow the context's language.
 */
#include "component_screens.h"

#include "talvano/components/alert_dialog.h"
#include "talvano/components/loading_overlay.h"
#include "talvano/icons/icon_storage.h"
#include "talvano/icons/x16x16.h"

#include <QLabel>
#include <QVBoxLayout>

namespace screens {

namespace {

// A stand-in page behind the overlays, so the mask shows what it covers.
void backdrop(QWidget* window) {
    // The constructor installs the layout on the window, and Qt refuses a second one, so this may
    // run once per window.
    auto* layout = new QVBoxLayout(window);
    auto* label = new QLabel(QStringLiteral("Talvano"), window);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = label->font();
    font.setPixelSize(28);
    label->setFont(font);
    layout->addWidget(label);
}

// The storage is static: the design is set at the first call alone, and the returned reference
// stays valid after the function ends.
const talvano::icons::x16x16& icons16() {
    static talvano::IconStorage storage;
    if (!storage.isInstalled()) {
        storage.setDesign();
    }
    return storage.x16();
}

void alert(ScreenContext& context, bool error, bool withButtons) {
    backdrop(context.window);
    const auto style = talvano::AlertStyle::of(context.design);
    talvano::AlertContent content;
    content.picture = error ? icons16().messageAttention() : icons16().messageInfo();
    content.title = context.lang == QStringLiteral("ru") ? QStringLiteral("Ошибка соединения")
                                                         : QStringLiteral("Connection error");
    content.text = context.lang == QStringLiteral("ru")
                       ? QStringLiteral("Не удалось получить настройки домена. Повторите попытку позже.")
                       : QStringLiteral("Could not get the domain settings. Please try again later.");
    if (withButtons) {
        content.buttons.push_back(talvano::dialogButton(style.accent, {}, context.l10n.ok()));
        content.buttons.push_back(talvano::dialogButton(style.cancel, {}, context.l10n.cancel()));
    }
    // The content is moved into the dialog, so it has to be complete by now and is not to be read
    // afterwards.
    auto* dialog = new talvano::AlertDialog(context.window, style, std::move(content));
    dialog->open();
}

} // namespace

void loadingStatusScreen(ScreenContext& context) {
    backdrop(context.window);
    auto* overlay = new talvano::LoadingOverlay(context.window, context.timers);
    overlay->showStatus(context.l10n.loading());
}

void loadingErrorScreen(ScreenContext& context) {
    backdrop(context.window);
    auto* overlay = new talvano::LoadingOverlay(context.window, context.timers);
    overlay->showError(context.lang == QStringLiteral("ru") ? QStringLiteral("Неверный логин или пароль")
                                                            : QStringLiteral("Wrong login or password"));
}

void errorAlertScreen(ScreenContext& context) {
    alert(context, true, true);
}

void infoAlertWithoutButtonsScreen(ScreenContext& context) {
    alert(context, false, false);
}

} // namespace screens
