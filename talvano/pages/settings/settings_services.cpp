/*
 * Builds the set of functions through which the rest of the program reaches the desktop: opening
 * links and folders, and asking the user for a folder or a file. Both pickers run through one
 * helper that shows a dialog and returns at once; the choice arrives later through a callback.
 */
#include "talvano/pages/settings/settings_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPointer>

namespace talvano {

namespace {

// Window-modal and without a nested event loop: the window waits, the program runs on.
void pick(QWidget* parent, const QString& title, QFileDialog::FileMode mode,
          std::function<void(std::optional<QString>)> done) {
    auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, title);
    dialog->setFileMode(mode);
    if (mode == QFileDialog::Directory) {
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
    }
    // Nobody keeps a pointer to the dialog, so it deletes itself on closing, and the two handlers
    // below go with it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // Shared by both handlers so that `done` runs once: a chosen path answers first and the
    // closing then adds nothing, while a cancelled dialog answers with no path.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& path) {
        *answered = true;
        done(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [done, answered](int) {
        if (!*answered) {
            *answered = true;
            done(std::nullopt);
        }
    });
    dialog->open();
}

} // namespace

DesktopServices systemDesktopServices() {
    DesktopServices services;
    services.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    services.openFolder = [](const QString& folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    services.chooseFolder = [](QWidget* parent, const QString& title,
                               std::function<void(std::optional<QString>)> done) {
        pick(parent, title, QFileDialog::Directory, std::move(done));
    };
    services.chooseFile = [](QWidget* parent, const QString& title,
                             std::function<void(std::optional<QString>)> done) {
        pick(parent, title, QFileDialog::ExistingFile, std::move(done));
    };
    return services;
}

} // namespace talvano
