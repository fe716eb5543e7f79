/*
 * Shows one file transfer on a page of its own and lets the user accept, cancel, repeat or open
 * it. The page does not carry out the transfer: most buttons send the file's key as JSON to the
 * main window, and new states come back through the link's method handler, which stores the status
 * and calls refresh(). The key, and with it the direction, is fixed at construction, while the
 * status changes. For an incoming file a panel lets the user pick the folder, and the approval
 * carries the resulting path. The handler captures the page, so the destructor has to take it off
 * the link.
 */
#include "talvano/pages/file_transfer/file_transfer_dialog.h"

#include "platform/async/spawn.h"
#include "platform/json/json_text.h"
#include "talvano/components/spin_kit.h"
#include "talvano/icons/x16x16_korvel.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/utils/contact_icon.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <array>
#include <cstdio>

namespace talvano {

namespace {

// The colours of the design installed at start.
const QColor successColor(0x69, 0xE0, 0xA0);
const QColor accentColor(0x00, 0x68, 0xB4);
const QColor errorColor(0xF8, 0x61, 0x67);
const QColor neutralColor(0xAA, 0xAA, 0xAA);
const QColor trackColor(0xF8, 0xF8, 0xF8);

// The parameters are taken by value so that the coroutine frame owns them. The task is spawned and
// may still be waiting after the caller's strings are gone, where references would dangle. The
// reply is dropped.
QCoro::Task<void> callMain(platform::WindowLink link, QString method, QString argument) {
    (void)co_await link.invokeMethod(platform::mainWindowId, std::move(method), std::move(argument));
}

// File and contact names pass through here; plain text keeps markup in them from being rendered.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setBold(QLabel* label, bool bold = true) {
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
}

} // namespace

// Divides by 1024 until the value is below 1024 or the last unit is reached. Below 1024 the count
// is printed as it is, so 1023 gives "1023 B".
QString formatFileSize(std::int64_t bytes) {
    if (bytes < 1024) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    static const std::array<const char*, 6> units{" KB", " MB", " GB", " TB", " PB", " EB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // The first division is unconditional because the table starts at KB. 5242880 becomes 5120
    // here with unit 0, then 5 with unit 1 in the loop: "5 MB".
    value /= 1024.0;
    // The second condition keeps the index inside the table. The largest 64-bit count is about 8
    // EB, so the last unit is enough.
    while (value >= 1024.0 && unit + 1 < units.size()) {
        value /= 1024.0;
        ++unit;
    }
    // A whole multiple of 1024 is printed without decimals, other counts with two: 2048 gives "2
    // KB", 1536 gives "1.50 KB".
    const int decimals = bytes % 1024 == 0 ? 0 : 2;
    return QString::number(value, 'f', decimals) + QString::fromLatin1(units[unit]);
}

// Decides which buttons a state offers. An incoming file that awaits approval gets ok and cancel,
// an outgoing one just cancel. Once transferred, the receiver gets open, showFolder and close, the
// sender repeat and close. The return after the switch serves values outside the enumeration.
bool supportedButtonState(FileTransferButtonType type, FileTransferType direction, FileTransferState state) {
    using S = FileTransferState;
    const bool receiving = direction == FileTransferType::recieve;
    switch (type) {
    case FileTransferButtonType::ok:
        return receiving && state == S::approving;
    case FileTransferButtonType::cancel:
        // Also while connecting: the relay may never answer.
        return state == S::transferring || state == S::approving || state == S::connectingToProxy;
    case FileTransferButtonType::showFolder:
    case FileTransferButtonType::open:
        return receiving && state == S::transferred;
    case FileTransferButtonType::repeat:
        return !receiving && (state == S::declined || state == S::error || state == S::transferred);
    case FileTransferButtonType::close:
        return state == S::declined || state == S::error || state == S::transferred;
    }
    return false;
}

// ---- receive options

NewRecvFileInfo::NewRecvFileInfo(const TalvanoLocalizations& texts, FileTarget key, QString downloadPath,
                                 platform::WindowLink link, platform::Logger& log, QWidget* parent)
    : QWidget(parent), _texts(texts), _key(std::move(key)), _downloadPath(std::move(downloadPath)),
      _link(std::move(link)), _log(&log) {
    // The panel keeps a reference to the texts and a pointer to the logger, so both must outlive
    // its use of them.
    setObjectName(QStringLiteral("NewRecvFileInfo"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* header = new QHBoxLayout();
    auto* folderIcon = new QLabel(this);
    folderIcon->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(16, 16));
    header->addWidget(folderIcon);
    _header = plainLabel(QString(), this);
    header->addWidget(_header);
    header->addStretch();
    column->addLayout(header);

    auto* pathRow = new QHBoxLayout();
    auto* pathColumn = new QVBoxLayout();
    _path = plainLabel(_downloadPath, this);
    _path->setWordWrap(true);
    pathColumn->addWidget(_path);
    _existsLabel = plainLabel(QString(), this);
    setBold(_existsLabel);
    QPalette palette = _existsLabel->palette();
    palette.setColor(QPalette::WindowText, errorColor);
    _existsLabel->setPalette(palette);
    pathColumn->addWidget(_existsLabel);
    pathRow->addLayout(pathColumn, 1);
    _change = new QPushButton(this);
    connect(_change, &QPushButton::clicked, this, [this] { changeDir(); });
    pathRow->addWidget(_change, 0, Qt::AlignTop);
    column->addLayout(pathRow);

    _remember = new QCheckBox(this);
    // Ticked from the start, so a newly picked folder is also sent as the new download path unless
    // the user clears the box first.
    _remember->setChecked(true);
    column->addWidget(_remember);

    auto* sizeRow = new QHBoxLayout();
    _sizeTitle = plainLabel(QString(), this);
    sizeRow->addWidget(_sizeTitle);
    auto* size = plainLabel(formatFileSize(_key.file.size), this);
    setBold(size);
    sizeRow->addWidget(size);
    sizeRow->addStretch();
    column->addLayout(sizeRow);
    // The labels were created empty; filling them here lets construction and a language change
    // share one path. checkExists() comes last because it needs both the path and the warning
    // label.
    retranslate();
    checkExists();
}

// The path and the formatted size are not translated and keep their text.
void NewRecvFileInfo::retranslate() {
    _header->setText(_texts.downloadPath() + QStringLiteral(":"));
    _existsLabel->setText(_texts.fileTransferFileExists());
    _change->setText(_texts.fileTransferChangeFolder());
    _remember->setText(_texts.loginRemember());
    _sizeTitle->setText(_texts.fileSize() + QStringLiteral(":"));
}

void NewRecvFileInfo::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

bool NewRecvFileInfo::remember() const {
    return _remember->isChecked();
}

void NewRecvFileInfo::checkExists() {
    // A directory with the file's name counts as existing too. The result drives the warning and
    // does not block the approval.
    _exists = QFileInfo::exists(_downloadPath + QStringLiteral("/") + _key.file.name);
    _existsLabel->setVisible(_exists);
}

void NewRecvFileInfo::changeDir() {
    // open() returns at once, so the picker has to live on the heap, and WA_DeleteOnClose frees it
    // afterwards. With this panel as the connection's context, a choice made after the panel is
    // gone is not delivered.
    auto* picker = new QFileDialog(window(), QString(), _downloadPath);
    picker->setFileMode(QFileDialog::Directory);
    picker->setOption(QFileDialog::ShowDirsOnly);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QFileDialog::fileSelected, this,
            [this](const QString& folder) { folderPicked(folder); });
    picker->open();
}

void NewRecvFileInfo::folderPicked(const QString& folder) {
    // An empty choice leaves the current folder in place.
    if (folder.isEmpty()) {
        return;
    }
    // The box is read at the moment of picking, so ticking it later sends nothing. Either way the
    // folder applies to this transfer, through the assignment below.
    if (remember()) {
        platform::spawn(callMain(_link, QStringLiteral("setDownloadPath"), folder), *_log,
                        QStringLiteral("setDownloadPath"));
    }
    // Path, label and warning change together: the file may exist in the old folder and not in the
    // new one.
    _downloadPath = folder;
    _path->setText(folder);
    checkExists();
}

// ---- the page

FileTransferDialog::FileTransferDialog(platform::ProviderContainer& container, FileTarget key,
                                       Contact contact, FileTransferStatus status, QString downloadPath,
                                       platform::WindowLink link, QWidget* parent)
    : QWidget(parent), _container(container), _key(std::move(key)), _contact(std::move(contact)),
      _transferStatus(std::move(status)), _downloadPath(std::move(downloadPath)), _link(std::move(link)),
      _texts(container.read(localizationsProvider)) {
    setObjectName(QStringLiteral("FileTransferDialog"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::white);
    setPalette(background);
    const bool receiving = _key.transferType == FileTransferType::recieve;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    // Left: the file, the peer and the direction.
    auto* left = new QVBoxLayout();
    left->addStretch();
    auto* iconBox = new QWidget(this);
    auto* iconGrid = new QHBoxLayout(iconBox);
    iconGrid->setContentsMargins(0, 0, 0, 0);
    auto* fileIcon = new QLabel(iconBox);
    fileIcon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(64, 64));
    auto* arrow = new QLabel(iconBox);
    arrow->setPixmap(
        style()->standardIcon(receiving ? QStyle::SP_ArrowDown : QStyle::SP_ArrowUp).pixmap(24, 24));
    iconGrid->addStretch();
    iconGrid->addWidget(fileIcon);
    auto* corner = new QVBoxLayout();
    _size = plainLabel(QStringLiteral("(") + formatFileSize(_key.file.size) + QStringLiteral(")"), iconBox);
    corner->addWidget(_size);
    corner->addWidget(arrow);
    corner->addStretch();
    iconGrid->addLayout(corner);
    iconGrid->addStretch();
    left->addWidget(iconBox);
    auto* name = plainLabel(_key.file.name, this);
    setBold(name);
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    left->addWidget(name);
    auto* peerRow = new QHBoxLayout();
    peerRow->addStretch();
    // Some contact types may have no icon; the row then shows the name alone.
    if (const auto icon = getContactIconInternal(_contact.contactType, icons::x16x16_korvel())) {
        auto* kind = new QLabel(this);
        kind->setPixmap(icon->icon(std::nullopt, QSize(16, 16)).pixmap(16, 16));
        peerRow->addWidget(kind);
    }
    _peer = plainLabel(_contact.displayName, this);
    peerRow->addWidget(_peer);
    peerRow->addStretch();
    left->addLayout(peerRow);
    _direction = plainLabel(QString(), this);
    _direction->setAlignment(Qt::AlignCenter);
    left->addWidget(_direction);
    left->addStretch();
    row->addLayout(left, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: #DDDDDD;"));
    row->addWidget(divider);

    // Right: the status, the receive options and the buttons.
    auto* right = new QVBoxLayout();
    right->addStretch();
    // The stack has three pages: spinner box, bar box and cross. refresh() switches between
    // exactly these, as setCurrentWidget() needs a widget that was added to the stack. The spinner
    // and the bar are wrapped in boxes, so the boxes are the pages and not the widgets inside.
    _graphic = new QStackedWidget(this);
    _spinner = new SpinKit(SpinKit::Kind::hourglass, accentColor, 50, 2400, _graphic);
    _progress = new QProgressBar(_graphic);
    _progress->setRange(0, 100);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(8);
    auto* crossBox = new QLabel(_graphic);
    crossBox->setAlignment(Qt::AlignCenter);
    crossBox->setPixmap(icons::x16x16_korvel().cross().icon(errorColor, QSize(16, 16)).pixmap(16, 16));
    _cross = crossBox;
    // The bar sits in the middle of the graphic's height, like the spinner.
    auto* barBox = new QWidget(_graphic);
    auto* barColumn = new QVBoxLayout(barBox);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->addStretch();
    barColumn->addWidget(_progress);
    barColumn->addStretch();
    _barBox = barBox;
    // The spinner keeps its own size, centred.
    auto* spinBox = new QWidget(_graphic);
    auto* spinRow = new QHBoxLayout(spinBox);
    spinRow->setContentsMargins(0, 0, 0, 0);
    spinRow->addStretch();
    spinRow->addWidget(_spinner);
    spinRow->addStretch();
    _spinBox = spinBox;
    _graphic->addWidget(spinBox);
    _graphic->addWidget(barBox);
    _graphic->addWidget(_cross);
    // One height for the three pages keeps the texts below from jumping when the state changes.
    _graphic->setFixedHeight(54);
    right->addWidget(_graphic);
    right->addSpacing(10);
    _statusTitle = plainLabel(QString(), this);
    _statusTitle->setAlignment(Qt::AlignCenter);
    setBold(_statusTitle);
    right->addWidget(_statusTitle);
    _statusText = plainLabel(QString(), this);
    _statusText->setAlignment(Qt::AlignCenter);
    _statusText->setWordWrap(true);
    right->addWidget(_statusText);
    _errorText = plainLabel(QString(), this);
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setWordWrap(true);
    QFont small = _errorText->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    _errorText->setFont(small);
    QPalette errorPalette = _errorText->palette();
    errorPalette.setColor(QPalette::WindowText, errorColor);
    _errorText->setPalette(errorPalette);
    right->addWidget(_errorText);
    // Built for incoming files alone, which is why press() and refresh() test _options before
    // using it.
    if (receiving) {
        _options = new NewRecvFileInfo(*_texts, _key, _downloadPath, _link, container.logger(), this);
        right->addSpacing(8);
        right->addWidget(_options);
    }
    right->addStretch();

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(25);
    buttons->addStretch();
    struct Spec {
        FileTransferButtonType type;
        QStyle::StandardPixmap icon;
        QString text;
        QColor color;
    };
    // The order here is the order of the buttons from left to right. shownButtonTexts() repeats it
    // by hand, so change both together.
    const std::array<Spec, 6> specs{{
        {FileTransferButtonType::open, QStyle::SP_FileDialogContentsView, _texts->fileOpen(), successColor},
        {FileTransferButtonType::showFolder, QStyle::SP_DirOpenIcon, _texts->openFolderWithFile(),
         neutralColor},
        {FileTransferButtonType::repeat, QStyle::SP_BrowserReload, _texts->repeat(), accentColor},
        {FileTransferButtonType::cancel, QStyle::SP_DialogCancelButton, _texts->cancel(), errorColor},
        {FileTransferButtonType::ok, QStyle::SP_DialogApplyButton, _texts->ok(), successColor},
        {FileTransferButtonType::close, QStyle::SP_DialogCloseButton,
         _texts->notificationDefaultCloseAction(), neutralColor},
    }};
    for (const auto& spec : specs) {
        auto* button = new QPushButton(style()->standardIcon(spec.icon), spec.text, this);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                             "border-radius: 4px; padding: 6px 12px; }")
                                  .arg(spec.color.name()));
        // Copied so that the lambda holds a value: spec ends with the loop, long before a click.
        const FileTransferButtonType type = spec.type;
        connect(button, &QPushButton::clicked, this, [this, type] { press(type); });
        buttons->addWidget(button);
        // Each type needs an entry, because retranslate() and shownButtonTexts() look the buttons
        // up with at(), which throws when one is missing.
        _buttons[type] = button;
    }
    right->addLayout(buttons);
    row->addLayout(right, 2);

    // The handler goes with the page and never waits.
    _link.setMethodHandler([this](platform::WindowMethodCall call, platform::WindowId) {
        return onWindowCall(std::move(call));
    });
    // Must come last: it fills the texts and ends in refresh(), which touches the stack, the
    // labels, the options and the buttons built above. This also puts the initial status on the
    // page.
    retranslate();
}

void FileTransferDialog::retranslate() {
    const bool receiving = _key.transferType == FileTransferType::recieve;
    _direction->setText(receiving ? _texts->fileTransferreceivingFile() : _texts->fileTransferSendingFile());
    _buttons.at(FileTransferButtonType::open)->setText(_texts->fileOpen());
    _buttons.at(FileTransferButtonType::showFolder)->setText(_texts->openFolderWithFile());
    _buttons.at(FileTransferButtonType::repeat)->setText(_texts->repeat());
    _buttons.at(FileTransferButtonType::cancel)->setText(_texts->cancel());
    _buttons.at(FileTransferButtonType::ok)->setText(_texts->ok());
    _buttons.at(FileTransferButtonType::close)->setText(_texts->notificationDefaultCloseAction());
    // The status texts are translated as well, so they are built again from the stored status.
    refresh();
}

void FileTransferDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

FileTransferDialog::~FileTransferDialog() {
    *_alive = false;
    // Replaces the handler that captured this, so the link no longer holds a pointer to the page.
    _link.setMethodHandler({});
}

QStringList FileTransferDialog::shownButtonTexts() const {
    QStringList out;
    for (const auto type :
         {FileTransferButtonType::open, FileTransferButtonType::showFolder, FileTransferButtonType::repeat,
          FileTransferButtonType::cancel, FileTransferButtonType::ok, FileTransferButtonType::close}) {
        // isHidden() tells whether the button itself was hidden. isVisible() would be false for
        // every button until the window is on screen.
        if (!_buttons.at(type)->isHidden()) {
            out << _buttons.at(type)->text();
        }
    }
    return out;
}

// The body has no co_await, so it runs through without suspending and the page cannot go away
// halfway. Other method names are ignored and answered with no value, like a handled one.
QCoro::Task<std::optional<QString>> FileTransferDialog::onWindowCall(platform::WindowMethodCall call) {
    if (call.method == QLatin1String("fileTransferStateChanged")) {
        // An exception thrown in a coroutine is stored and reaches whoever awaits the task, not
        // the code that merely created it.
        if (!call.arguments) {
            throw std::invalid_argument("fileTransferStateChanged: the argument must be a status");
        }
        // Parsed into a local first: if the JSON is bad and this throws, the page keeps its old
        // status.
        FileTransferStatus next = FileTransferStatus::fromJson(platform::parseJson(*call.arguments));
        const QByteArray line = (QStringLiteral("File queue NOTIFY got ") + next.toString()).toUtf8();
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
        std::fputc('\n', stdout);
        // The log line is built before this move, since next must not be read after it.
        _transferStatus = std::move(next);
        refresh();
    }
    co_return std::nullopt;
}

void FileTransferDialog::press(FileTransferButtonType type) {
    QString method;
    // Works on a copy, so the path set for an approval does not change the page's own key.
    FileTarget key = _key;
    switch (type) {
    case FileTransferButtonType::close:
        // Closing is handled here without a message to the main window. If the link has no hub,
        // the press does nothing.
        if (platform::WindowHub* hub = _link.hub()) {
            hub->closeWindow(_link.windowId());
        }
        return;
    case FileTransferButtonType::ok:
        method = communicationMethodName(CommunicationMethods::fileTransferApprove);
        // The folder shown is the folder written; the warning is brought up to date first.
        if (_options) {
            // The file may have appeared since the folder was last checked. The approval goes out
            // whatever the answer is.
            _options->checkExists();
            // With the folder "/data/in" and the file "a.txt" the approval carries
            // "/data/in/a.txt".
            key.file.path = _options->downloadPath() + QStringLiteral("/") + _key.file.name;
        }
        break;
    case FileTransferButtonType::cancel:
        method = communicationMethodName(CommunicationMethods::fileTransferDecline);
        break;
    case FileTransferButtonType::showFolder:
        method = communicationMethodName(CommunicationMethods::fileTransferShowFolder);
        break;
    case FileTransferButtonType::repeat:
        method = communicationMethodName(CommunicationMethods::fileTransferRepeat);
        break;
    case FileTransferButtonType::open:
        method = communicationMethodName(CommunicationMethods::fileTransferOpenFile);
        break;
    }
    // Sent without waiting, and the page does not change its own state: buttons and texts stay
    // until a fileTransferStateChanged call brings a new status. method is passed by copy, as it
    // also serves as the label for the log.
    platform::spawn(callMain(_link, method, platform::dumpJsonText(key.toJson())), _container.logger(),
                    method);
}

// Redraws the right-hand side from the stored status alone. Title, error and bar colour start from
// their defaults on each run, so nothing is left over from the state before.
void FileTransferDialog::refresh() {
    using S = FileTransferState;
    const S state = _transferStatus.transferState;
    const bool receiving = _key.transferType == FileTransferType::recieve;
    QColor bar = accentColor;
    QString title;
    QString text;
    std::optional<QString> error;
    // Each state must pick a page of the stack; one that did not would keep showing the previous
    // graphic.
    switch (state) {
    case S::approving:
        _graphic->setCurrentWidget(_spinBox);
        text = receiving ? _texts->fileTransferAcceptFileFromUserUsername(_contact.displayName)
                         : _texts->awaitingForFileTransferApproval();
        break;
    case S::connectingToProxy:
        _graphic->setCurrentWidget(_spinBox);
        text = _texts->fileTransferconnectingToServer();
        break;
    case S::transferring:
        _graphic->setCurrentWidget(_barBox);
        title = receiving ? _texts->fileTransferreceivingFile() : _texts->fileTransferSendingFile();
        // With 1536 of 2048 bytes done, the two sizes read "1.50 KB" and "2 KB".
        text = receiving ? _texts->currentbytesOfTotalbytesReceived(
                               formatFileSize(_transferStatus.currentBytes), formatFileSize(_key.file.size))
                         : _texts->currentbytesOfTotalbytesSent(formatFileSize(_transferStatus.currentBytes),
                                                                formatFileSize(_key.file.size));
        break;
    case S::transferred:
        _graphic->setCurrentWidget(_barBox);
        bar = successColor;
        text = receiving ? _texts->fileRecievingSuccessfullyFinished()
                         : _texts->fileSendingSuccessfullyFinished();
        break;
    case S::declined:
        _graphic->setCurrentWidget(_cross);
        text = receiving ? _texts->fileReceivingWasCancelled() : _texts->fileSendingWasCancelled();
        break;
    case S::error:
        // An error keeps the bar, coloured red, so the progress reached stays visible; the cross
        // is used for a declined transfer.
        _graphic->setCurrentWidget(_barBox);
        bar = errorColor;
        text = receiving ? _texts->errorRecievingFile() : _texts->errorSendingFile();
        // Falls back to a general message when the status carries no error text.
        error = _transferStatus.fileTransferError.value_or(_texts->systemError());
        break;
    }
    // The cast cuts off any fraction, so 99.9 shows as 99. QProgressBar ignores a value outside 0
    // to 100 and keeps the last one.
    _progress->setValue(static_cast<int>(_transferStatus.percents));
    _progress->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                       "QProgressBar::chunk { background: %2; border-radius: 4px; }")
            .arg(trackColor.name(), bar.name()));
    _statusTitle->setText(title);
    // A hidden label takes no room in the layout, so states without a title leave no gap.
    _statusTitle->setVisible(!title.isEmpty());
    _statusText->setText(text);
    _errorText->setText(error.value_or(QString()));
    _errorText->setVisible(error.has_value());
    if (_options) {
        // The panel is hidden rather than deleted, so its chosen folder and box survive if
        // approval is asked for again.
        _options->setVisible(receiving && state == S::approving);
    }
    // Visibility is set on each button every time, both ways. Moving from transferring to
    // transferred on the receiving side hides cancel and shows open, showFolder and close.
    for (const auto& [type, button] : _buttons) {
        button->setVisible(supportedButtonState(type, _key.transferType, state));
    }
}

} // namespace talvano
