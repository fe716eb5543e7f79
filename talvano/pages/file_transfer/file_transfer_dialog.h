#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "platform/windows/window_hub.h"
#include "talvano/models/contact.h"
#include "talvano/models/file_target.h"
#include "talvano/models/file_transfer_status.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace platform {
class Logger;
}

namespace talvano {

class TalvanoLocalizations;

// "1000 B", "2 KB", "1.46 KB", ... up to PB.
QString formatFileSize(std::int64_t bytes);

// close: the window's own, for the states that wait for nothing any more.
enum class FileTransferButtonType { ok, cancel, showFolder, repeat, open, close };

// Whether a button shows in a state for a direction.
bool supportedButtonState(FileTransferButtonType type, FileTransferType direction, FileTransferState state);

// The receive options shown while a received file waits for approval: the download folder
// (which can be changed), whether a file of that name is there, and the size.
class NewRecvFileInfo final : public QWidget {
    Q_OBJECT
public:
    NewRecvFileInfo(const TalvanoLocalizations& texts, FileTarget key, QString downloadPath,
                    platform::WindowLink link, platform::Logger& log, QWidget* parent = nullptr);

    const QString& downloadPath() const { return _downloadPath; }
    bool exists() const { return _exists; }
    bool remember() const;
    QCheckBox* rememberBox() const { return _remember; }
    QPushButton* changeFolderButton() const { return _change; }
    QLabel* pathLabel() const { return _path; }
    QLabel* existsLabel() const { return _existsLabel; }

    // The folder the user picked in the folder picker.
    void folderPicked(const QString& folder);
    // Looks again whether a file of that name is in the folder (just before the approval).
    void checkExists();
    void retranslate();

protected:
    void changeEvent(QEvent* event) override;

private:
    void changeDir();

    const TalvanoLocalizations& _texts;
    FileTarget _key;
    QString _downloadPath;
    platform::WindowLink _link;
    platform::Logger* _log;
    QLabel* _header = nullptr;
    QLabel* _sizeTitle = nullptr;
    bool _exists = false;
    QLabel* _path = nullptr;
    QLabel* _existsLabel = nullptr;
    QPushButton* _change = nullptr;
    QCheckBox* _remember = nullptr;
};

// The page of a transfer window: the file and peer on the left, the progress and the buttons
// that fit the state on the right. It only shows what the main window pushes; every button is
// a call to the main window.
class FileTransferDialog final : public QWidget {
    Q_OBJECT
public:
    FileTransferDialog(platform::ProviderContainer& container, FileTarget key, Contact contact,
                       FileTransferStatus status, QString downloadPath, platform::WindowLink link,
                       QWidget* parent = nullptr);
    ~FileTransferDialog() override;

    const FileTransferStatus& transferStatus() const { return _transferStatus; }
    QPushButton* button(FileTransferButtonType type) const { return _buttons.at(type); }
    // The shown buttons, left to right.
    QStringList shownButtonTexts() const;
    QLabel* statusTitle() const { return _statusTitle; }
    QLabel* statusText() const { return _statusText; }
    QLabel* errorText() const { return _errorText; }
    QProgressBar* progressBar() const { return _progress; }
    QLabel* peerLabel() const { return _peer; }
    QLabel* sizeLabel() const { return _size; }
    QLabel* directionLabel() const { return _direction; }
    NewRecvFileInfo* receiveOptions() const { return _options; }
    QWidget* spinner() const { return _spinner; }
    QWidget* crossIcon() const { return _cross; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<std::optional<QString>> onWindowCall(platform::WindowMethodCall call);
    void retranslate();
    void refresh();
    void press(FileTransferButtonType type);

    platform::ProviderContainer& _container;
    FileTarget _key;
    Contact _contact;
    FileTransferStatus _transferStatus;
    QString _downloadPath;
    platform::WindowLink _link;
    std::shared_ptr<TalvanoLocalizations> _texts;
    QLabel* _size = nullptr;
    QLabel* _peer = nullptr;
    QLabel* _direction = nullptr;
    QStackedWidget* _graphic = nullptr;
    QWidget* _spinner = nullptr;
    QProgressBar* _progress = nullptr;
    QWidget* _barBox = nullptr;
    QWidget* _spinBox = nullptr;
    QWidget* _cross = nullptr;
    QLabel* _statusTitle = nullptr;
    QLabel* _statusText = nullptr;
    QLabel* _errorText = nullptr;
    NewRecvFileInfo* _options = nullptr;
    std::map<FileTransferButtonType, QPushButton*> _buttons;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace talvano
