/*
 * Carries one file transfer, in either direction, from the SIP negotiation to the last byte and
 * keeps its window informed. A receiver goes to the relay right after its accept, a sender once
 * that accept arrives. The receiver collects the bytes in a partial file; the sender waits for the
 * relay's "read" and then sends chunk by chunk. A transfer ends in finish, error or decline, and
 * the last two go through reset, which drops socket, timers and open files. Status edits go
 * through change, which tells the window at once or leaves that to the caller or the progress
 * timer.
 */
#include "talvano/state/file_transfer_notifier.h"

#include "parlokit/bindings/configuration_controller.h"
#include "platform/async/spawn.h"
#include "platform/json/json_text.h"
#include "platform/windows/window_controller.h"
#include "talvano/models/new_engine_request.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/file_transfer_manager_notifier.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/settings_providers.h"
#include "talvano/state/sip_backend.h"
#include "talvano/state/window_link_provider.h"
#include "talvano/utils/new_window_dimensions.h"

#include "platform/async/timer_factory.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace talvano {

namespace {

const QString contentType = QStringLiteral("application/file-transfer");

void printLine(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is buffered in blocks, so each line is flushed to be seen at once.
    std::fflush(stdout);
}

bool active(FileTransferState state) {
    // Approving is not active: no relay connection exists yet, so socket and idle handlers have
    // nothing to end.
    return state == FileTransferState::connectingToProxy || state == FileTransferState::transferring;
}

bool isFinalState(FileTransferState state) {
    // Final does not mean for good: a repeat takes the transfer back to approving.
    return state == FileTransferState::transferred || state == FileTransferState::declined ||
           state == FileTransferState::error;
}

int utf8Size(const QString& text) {
    return static_cast<int>(text.toUtf8().size());
}

// Moves `from` to `to` only when nothing is at `to`; false with EEXIST when something is.
bool renameNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The kernel checks and moves in one step, so a file that appears at the target at the last
    // moment is not overwritten.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // EINVAL and ENOSYS say that this kind of rename is not available, and the other ways are
    // tried. Any other failure goes back with errno intact, which the caller reads.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system that cannot refuse by itself: a link fails on an existing name too.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (QFileInfo::exists(to)) {
        // Set by hand, because the caller takes EEXIST as the sign to try another name.
        errno = EEXIST;
        return false;
    }
    return std::rename(source.constData(), target.constData()) == 0;
}

} // namespace

bool isPartialFileName(const QString& name) {
    // ".talvano.Ab12Cd.part" matches; ".notes.part" does not, as it lacks the six characters
    // before ".part".
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}\\.part$"));
    return pattern.match(name).hasMatch();
}

void removeStalePartialFiles(const QString& folder, std::chrono::milliseconds age) {
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-age.count());
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // The filter above only narrows the listing. A file is removed only if it is no link, has
        // the full pattern of a partial file and was last changed before the cutoff.
        if (!entry.isSymLink() && isPartialFileName(entry.fileName()) &&
            entry.lastModified().toUTC() < before) {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

QString freeFilePath(const QString& folder, const QString& name) {
    const QString first = folder + QStringLiteral("/") + name;
    // exists() follows links and says false for a link whose target is missing, so the second test
    // keeps such a name from counting as free.
    if (!QFileInfo::exists(first) && !QFileInfo(first).isSymLink()) {
        return first;
    }
    // "report.pdf" -> "report (1).pdf"; a hidden name without another dot keeps its dot in front.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last dot splits the name: "archive.tar.gz" becomes "archive.tar (1).gz".
    QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // A name at the length limit gives up characters of its base, never its extension.
        while (!base.isEmpty() && utf8Size(base + suffix + extension) > 255) {
            // A character outside the basic plane takes two QChars, and both go together so that
            // no half of it stays in the name.
            base.chop(base.size() >= 2 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
        }
        const QString path = folder + QStringLiteral("/") + base + suffix + extension;
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            return path;
        }
    }
}

FileTransferNotifier::FileTransferNotifier(platform::Ref& ref, FileTarget key)
    : StateNotifier(FileTransferStatus{}), _ref(ref), _key(std::move(key)) {
    _progressTimer.setSingleShot(true);
    QObject::connect(&_progressTimer, &QTimer::timeout, [this] {
        // Sends the push that pushProgress held back; the next interval is counted from here.
        _lastPush.restart();
        platform::spawn(notify(), log(), QStringLiteral("file transfer notify"));
    });
}

FileTransferNotifier::~FileTransferNotifier() {
    *_alive = false;
    if (_socket) {
        // The signals are cut before abort, which would otherwise call a handler of a notifier
        // that is being destroyed.
        QObject::disconnect(_socket, nullptr, nullptr, nullptr);
        _socket->abort();
        delete _socket.data();
    }
}

QString FileTransferNotifier::toString() const {
    return fileTransferTypeText(_key.transferType) + QStringLiteral(" ") + _key.file.description() +
           QStringLiteral(", md5: ") + _key.md5 + QStringLiteral(" -> ") + _key.toId;
}

bool FileTransferNotifier::isFinal() const {
    return isFinalState(state().transferState);
}

void FileTransferNotifier::setReceiveFolder(const QString& folder, bool replaceExisting) {
    // Has to be set before startSipNegotiation, as the manager does on approval, because an empty
    // file is received and placed within that call.
    _receiveFolder = folder;
    _replaceExisting = replaceExisting;
}

void FileTransferNotifier::logStep(const QString& step) const {
    log().info(toString() + QStringLiteral(" -> ") + step);
}

QString FileTransferNotifier::domainName() const {
    const auto session = _ref.read(authorizationDataProvider);
    return session ? session->domainName : QString();
}

void FileTransferNotifier::change(const std::function<void(FileTransferStatus&)>& edit, bool push) {
    // The edit works on a copy that is then set as a whole. A push tells the window at once and
    // cancels a waiting progress push, which it makes needless. Without a push, a change of
    // transferState cancels the waiting one too, so the caller decides when the window hears of
    // the new state.
    FileTransferStatus next = state();
    edit(next);
    const FileTransferState before = state().transferState;
    setState(std::move(next));
    if (push) {
        _progressTimer.stop();
        _lastPush.restart();
        platform::spawn(notify(), log(), QStringLiteral("file transfer notify"));
    } else if (before != state().transferState) {
        _progressTimer.stop();
    }
}

void FileTransferNotifier::pushProgress() {
    // Limits progress pushes to one per progressPushMs. With an interval of 100 ms and the last
    // push 30 ms ago, the timer waits the other 70; progress made meanwhile only changes the
    // status, which is read when the timer fires, so the latest value still reaches the window.
    if (!_lastPush.isValid() || _lastPush.elapsed() >= progressPushMs) {
        _progressTimer.stop();
        _lastPush.restart();
        platform::spawn(notify(), log(), QStringLiteral("file transfer notify"));
    } else if (!_progressTimer.isActive()) {
        _progressTimer.start(static_cast<int>(progressPushMs - _lastPush.elapsed()));
    }
}

// ---- negotiation

void FileTransferNotifier::sendFileTransferMessage(std::optional<QString> messageTypeManual) {
    const bool sending = _key.transferType == FileTransferType::send;
    QString type;
    // The type follows from the state unless the caller names one. The switch runs first, so even
    // a named type throws while connecting or transferring; callers have to change the state
    // before they send.
    switch (state().transferState) {
    case FileTransferState::transferred:
        type = QStringLiteral("finish");
        break;
    case FileTransferState::approving:
        type = sending ? QStringLiteral("request") : QStringLiteral("accept");
        break;
    case FileTransferState::declined:
        type = QStringLiteral("decline");
        break;
    case FileTransferState::error:
        type = QStringLiteral("error");
        break;
    case FileTransferState::transferring:
        throw std::logic_error("No messages can be thrown during transferring state");
    case FileTransferState::connectingToProxy:
        throw std::logic_error("No messages can be thrown during connecting state");
    }
    if (messageTypeManual) {
        type = *messageTypeManual;
    }
    // The mark makes the other side look in the right direction: "1" among its receives, "0" among
    // its sends.
    const QString xml =
        FileTransferMessage::write(type, _key.file.name, _key.file.size,
                                   _key.md5 + (sending ? QStringLiteral("1") : QStringLiteral("0")));
    log().debug(toString() + QStringLiteral(" sending message ") + xml);
    const QString destination = _key.toId + QStringLiteral("@") + domainName();
    // A throw while sending the request reaches the caller. A failure of any later message is only
    // logged, so a decline or a finish completes here even when the peer cannot be told.
    if (type == QLatin1String("request")) {
        SipBackend::sendSipMessage({destination}, {{contentType, xml}}, log());
        return;
    }
    try {
        (void)parlokit::ConfigurationController::sendTextMessage(
            QStringLiteral("talvano"), QStringLiteral("sip:") + destination, {{contentType, xml}});
    } catch (...) {
        platform::logFailure(log(), QStringLiteral("file transfer: sendTextMessage"),
                             std::current_exception());
    }
}

QCoro::Task<void> FileTransferNotifier::startSipNegotiation() {
    logStep(QStringLiteral("startSipNegotiation"));
    // Comes before the message, whose type "request" or "accept" is derived from this state.
    change([](FileTransferStatus& s) { s.transferState = FileTransferState::approving; }, true);
    sendFileTransferMessage();
    // A send stops here until the peer's accept arrives in processFileTransferMessage.
    if (_key.transferType == FileTransferType::recieve) {
        platform::spawn(startProxyNegotiation(), log(), QStringLiteral("startProxyNegotiation"));
    }
    co_return;
}

QCoro::Task<void> FileTransferNotifier::processFileTransferMessage(FileTransferMessage message) {
    if (!message.type) {
        throw std::invalid_argument("file transfer message without a type");
    }
    const QString& type = *message.type;
    const bool sending = _key.transferType == FileTransferType::send;
    if (type == QLatin1String("accept")) {
        // The peer accepts something this side has already given up, so the decline is sent once
        // more.
        if (state().transferState == FileTransferState::declined) {
            decline(true);
            co_return;
        }
        // An accept is an answer to a request that is still waiting; a late or repeated one is not.
        if (sending && state().transferState == FileTransferState::approving) {
            platform::spawn(startProxyNegotiation(), log(), QStringLiteral("startProxyNegotiation"));
        }
    } else if (type == QLatin1String("decline") || type == QLatin1String("transdecl")) {
        // A side that has already failed keeps its error on show: the peer's give-up says less.
        if (state().transferState != FileTransferState::error) {
            // The news came from the peer, so no message goes back.
            decline(false);
        }
    } else if (type == QLatin1String("request") && !sending) {
        // A repeated request for a known receive asks the user again, but only when no transfer
        // window is open, this transfer's own included; otherwise the peer gets a decline.
        const auto alive = _alive;
        const bool canShow =
            co_await _ref.notifier(fileTransferManagerProvider).canShowSingleFileTransferWindow();
        if (!*alive) {
            co_return;
        }
        if (canShow) {
            // The new attempt starts from nothing: socket, partial file and progress of the last
            // one are dropped.
            reset();
            change([](FileTransferStatus& s) { s.transferState = FileTransferState::approving; }, true);
            platform::spawn(showWindow(false), log(), QStringLiteral("file transfer window"));
        } else {
            sendFileTransferMessage(QStringLiteral("decline"));
        }
    }
}

void FileTransferNotifier::decline(bool tellPeer) {
    reset();
    // Read between reset, which leaves transferState alone, and the change below, which overwrites
    // it. A send that was still waiting for an answer tells the peer "transdecl", any other
    // transfer "decline".
    const bool waitingSend =
        _key.transferType == FileTransferType::send && state().transferState == FileTransferState::approving;
    change([](FileTransferStatus& s) { s.transferState = FileTransferState::declined; }, false);
    if (tellPeer) {
        sendFileTransferMessage(waitingSend ? std::optional<QString>(QStringLiteral("transdecl"))
                                            : std::nullopt);
    }
    // An empty edit, made only for its push: the window hears of the decline after the peer has
    // been told.
    change([](FileTransferStatus&) {}, true);
}

bool FileTransferNotifier::isWindowActive() const {
    if (!state().windowController) {
        return false;
    }
    const platform::WindowHub* hub = _ref.read(windowLinkProvider).hub();
    return hub != nullptr && hub->isOpen(*state().windowController);
}

QCoro::Task<void> FileTransferNotifier::showWindow(bool sendRoad) {
    platform::WindowHub* hub = _ref.read(windowLinkProvider).hub();
    if (hub == nullptr) {
        log().warning(QStringLiteral("file transfer: no window hub; the transfer window cannot be opened"));
        co_return;
    }
    // An open window is brought to the front, so a transfer does not get a second one.
    if (isWindowActive()) {
        if (QWidget* window = hub->window(*state().windowController)) {
            platform::WindowController controller(*window, *state().windowController);
            controller.show();
            controller.focus();
        }
        co_return;
    }
    const auto engine = _ref.read(engineInstanceProvider);
    if (!engine) {
        co_return;
    }
    const auto controller = EngineInstance::createNewInstance<FileTarget>(
        *hub, engine, WindowType::fileTransfer, _key, [](const FileTarget& key) { return key.toJson(); });
    if (QWidget* window = hub->window(controller.windowId)) {
        platform::WindowController control(*window, controller.windowId);
        if (sendRoad) {
            const auto size = newWindowDimensions(WindowType::fileTransfer, engine->screen, log());
            control.setFrame(QRect(0, 0, static_cast<int>(size[0]), static_cast<int>(size[1])));
            control.setResizable(true);
        } else {
            control.setFrame(QRect(0, 0, 800, 350));
            control.setResizable(false);
        }
        control.center();
        control.setTitle(_ref.read(localizationsProvider)->transferOfFilename(_key.file.name));
        control.show();
    }
    // Stored without a push. From here on isWindowActive is true for as long as the hub has the
    // window open.
    const platform::WindowId id = controller.windowId;
    change([id](FileTransferStatus& s) { s.windowController = id; }, false);
}

QCoro::Task<void> FileTransferNotifier::notify() {
    printLine(QStringLiteral("File queue NOTIFY ") + state().toString());
    if (!isWindowActive()) {
        co_return;
    }
    // Link, id and text are local copies, so nothing after the wait needs the notifier, which may
    // be gone by then.
    const platform::WindowLink link = _ref.read(windowLinkProvider);
    const platform::WindowId window = *state().windowController;
    const QString json = platform::dumpJsonText(state().toJson());
    try {
        (void)co_await link.invokeMethod(window, QStringLiteral("fileTransferStateChanged"), json);
    } catch (...) {
        // The window went: it reads the state again when it opens.
    }
}

// ---- relay exchange

QCoro::Task<void> FileTransferNotifier::startProxyNegotiation() {
    reset();
    logStep(QStringLiteral("startProxyNegotiation"));
    change([](FileTransferStatus& s) { s.transferState = FileTransferState::connectingToProxy; }, true);
    // Nothing to carry: both sides are done without the relay.
    if (_key.file.size == 0) {
        // An empty receive still goes this way, because the empty file has to be made; a send has
        // only to report the end.
        if (_key.transferType == FileTransferType::recieve) {
            startTcpReceiving();
        } else {
            change([](FileTransferStatus& s) { s.transferState = FileTransferState::transferring; }, true);
            finish(false);
        }
        co_return;
    }
    const auto target = _ref.notifier(fileTransferManagerProvider).currentTarget();
    // The port is cast to 16 bits when connecting, and 65537 would turn into port 1 there.
    if (!target || target->port <= 0 || target->port > 65535) {
        // Nothing would ever come: waiting here would only keep both windows on the spinner.
        log().warning(toString() + QStringLiteral(" -> no relay endpoint; the transfer cannot go on"));
        error(std::nullopt);
        co_return;
    }
    // The socket has no parent. clearSockets, finish or the destructor sees to its deletion.
    auto* socket = new QTcpSocket();
    _socket = socket;
    _control.clear();
    QObject::connect(socket, &QTcpSocket::connected, socket, [this] {
        _connectTimer.cancel();
        armIdle();
        // The partial file is opened before the token goes out, because data may follow it at
        // once.
        if (_key.transferType == FileTransferType::recieve) {
            startTcpReceiving();
        }
        // startTcpReceiving may have failed, and error() has then cleared `_socket`.
        if (_socket && active(state().transferState)) {
            // Both sides open with the bare token, without the mark that the messages add.
            _socket->write(_key.md5.toLatin1());
            _socket->flush();
        }
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { onReadyRead(); });
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this] {
        _lastActivity.restart();
        // The next chunk is read only when the last one has left the socket's buffer, so a large
        // file is not piled up in memory.
        if (_sending && _socket && _socket->bytesToWrite() == 0) {
            sendNextChunk();
        }
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { onSocketGone(); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this](QAbstractSocket::SocketError code) {
        // A close by the other end is reported here and as disconnected. Both lead to
        // onSocketGone, which acts only while the transfer is active.
        if (code == QAbstractSocket::RemoteHostClosedError) {
            onSocketGone();
            return;
        }
        log().warning(toString() + QStringLiteral(" -> relay connection failed: ") +
                      (_socket ? _socket->errorString() : QString()));
        if (active(state().transferState)) {
            error(std::nullopt);
        }
    });
    // Armed before connectToHost, so that a failure reported during that call finds the timer
    // already there to cancel.
    _connectTimer = _ref.timers().oneShot(_ref.read(fileTransferTimeoutsProvider).connect, [this] {
        log().warning(toString() + QStringLiteral(" -> the relay did not answer in time"));
        error(std::nullopt);
    });
    socket->connectToHost(target->host, static_cast<quint16>(target->port));
    co_return;
}

void FileTransferNotifier::startTcpReceiving() {
    logStep(QStringLiteral("startTcpReceiving"));
    change([](FileTransferStatus& s) { s.transferState = FileTransferState::transferring; }, true);
    // The folder the window showed when the user approved; the stored one for any other road.
    const QString folder =
        QDir(_receiveFolder.value_or(_ref.read(settingsProvider)->downloadsPath())).absolutePath();
    const auto name = safeIncomingFileName(_key.file.name);
    const QString path = name ? QDir::cleanPath(folder + QStringLiteral("/") + *name) : QString();
    // The parent of the cleaned path has to be the folder itself, so a name cannot lead elsewhere.
    // Folder "/home/u/dl" with "a.txt" gives back "/home/u/dl" and the receive goes on.
    if (!name || QFileInfo(path).absolutePath() != QDir::cleanPath(folder)) {
        log().warning(toString() + QStringLiteral(" -> the file name cannot be used here"));
        error(std::nullopt);
        return;
    }
    // A download folder that does not exist yet (a fresh account has no ~/Downloads) is made.
    if (!QDir().mkpath(folder)) {
        log().warning(toString() + QStringLiteral(" -> the download folder cannot be made"));
        error(std::nullopt);
        return;
    }
    // A receive that was killed left its partial file here; a live one writes within the idle time.
    removeStalePartialFiles(folder, 2 * _ref.read(fileTransferTimeoutsProvider).idle);
    // Written beside the target and moved into place only once complete; removed when it is not.
    // The name is short, so that a name at the length limit still has room.
    auto output = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/.talvano.XXXXXX.part"));
    // As long as this is on, dropping `_output` deletes the partial file; writeBytesToFile turns
    // it off when the file is complete. Being in the target's folder, the file can be put in place
    // by a rename, without a copy.
    output->setAutoRemove(true);
    if (!output->open()) {
        log().warning(toString() + QStringLiteral(" -> cannot write into the download folder: ") +
                      output->errorString());
        error(std::nullopt);
        return;
    }
    _output = std::move(output);
    _outputTarget = path;
    _writtenPath.reset();
    // No data will arrive for an empty file, so an empty chunk sets off the completion: the
    // counter 0 equals the size 0.
    if (_key.file.size == 0) {
        writeBytesToFile(QByteArray());
    }
}

void FileTransferNotifier::onReadyRead() {
    if (!_socket) {
        return;
    }
    QByteArray data = _socket->readAll();
    _lastActivity.restart();
    // The calls below can end the transfer, and whoever reacts to that may drop this notifier.
    const auto alive = _alive;
    // Everything up to the announced size is the file's; what follows are the relay's words.
    if (_key.transferType == FileTransferType::recieve && _output && _counter < _key.file.size &&
        state().transferState == FileTransferState::transferring) {
        // With a size of 10, 8 bytes written and 6 arriving, 2 go into the file and the other 4
        // form one control word.
        const qint64 take = std::min<qint64>(_key.file.size - _counter, data.size());
        writeBytesToFile(data.left(take));
        if (!*alive) {
            return;
        }
        data.remove(0, take);
    }
    // finish and error clear the socket; what is left of the data is then dropped.
    if (!_socket) {
        return;
    }
    // A word may arrive in pieces: "re" stays here until "ad" completes it.
    _control += data;
    while (_control.size() >= 4 && _socket) {
        const QByteArray word = _control.left(4);
        // Taken out before it is handled, because handling it can reset the transfer and clear
        // `_control`.
        _control.remove(0, 4);
        onControlWord(word);
        if (!*alive) {
            return;
        }
    }
}

void FileTransferNotifier::onControlWord(const QByteArray& word) {
    log().debug(toString() + QStringLiteral(" -> socket event ") + QString::fromLatin1(word.toHex()));
    if (word == "read") {
        // Only the first "read" starts the file: after it the state is transferring, and a repeat
        // is ignored.
        if (_key.transferType == FileTransferType::send &&
            state().transferState == FileTransferState::connectingToProxy) {
            startTcpTransmitting();
        }
    } else if (word == "dscn") {
        // The word matters only while bytes are missing; once the count is complete it is no
        // failure.
        if (_counter < _key.file.size && active(state().transferState)) {
            peerGone();
        }
    }
}

void FileTransferNotifier::onSocketGone() {
    if (!active(state().transferState)) {
        return;
    }
    // A sender that has passed on all its bytes loses nothing when the connection closes, so this
    // is not an error.
    if (_key.transferType == FileTransferType::send &&
        state().transferState == FileTransferState::transferring && _counter >= _key.file.size && !_sending) {
        return;
    }
    peerGone();
}

void FileTransferNotifier::peerGone() {
    // The relay tells the other side too: nothing to send.
    error(_ref.read(localizationsProvider)->peerDisconnected(), false);
}

void FileTransferNotifier::armIdle() {
    _lastActivity.restart();
    _idleTimer = _ref.timers().oneShot(_ref.read(fileTransferTimeoutsProvider).idle, [this] { onIdle(); });
}

void FileTransferNotifier::onIdle() {
    if (!active(state().transferState)) {
        return;
    }
    const auto idle = _ref.read(fileTransferTimeoutsProvider).idle;
    const auto quiet = std::chrono::milliseconds(_lastActivity.elapsed());
    // The timer is not restarted for each piece of data, only `_lastActivity` is. With an idle
    // time of 60 s and the last data 20 s ago, the timer is set again for the remaining 40 s.
    if (quiet < idle) {
        _idleTimer = _ref.timers().oneShot(idle - quiet, [this] { onIdle(); });
        return;
    }
    log().warning(toString() + QStringLiteral(" -> nothing from the relay in time; giving up"));
    error(_ref.read(localizationsProvider)->peerDisconnected());
}

void FileTransferNotifier::stopTimers() {
    _connectTimer.cancel();
    _idleTimer.cancel();
}

void FileTransferNotifier::startTcpTransmitting() {
    logStep(QStringLiteral("startTcpTransmitting"));
    change([](FileTransferStatus& s) { s.transferState = FileTransferState::transferring; }, true);
    const QString path = _key.file.path.value_or(QString());
    auto input = std::make_unique<QFile>(path);
    if (path.isEmpty() || !input->open(QIODevice::ReadOnly)) {
        log().warning(toString() + QStringLiteral(" -> cannot read the file: ") + input->errorString());
        error(std::nullopt);
        return;
    }
    _input = std::move(input);
    _sending = true;
    // A stop asked of an earlier send must not end this one at its first chunk.
    _stopRequested = false;
    sendNextChunk();
}

void FileTransferNotifier::sendNextChunk() {
    if (!_sending || !_socket || !_input) {
        return;
    }
    if (_stopRequested) {
        closeInput();
        return;
    }
    const qint64 left = _key.file.size - _counter;
    // The end is noticed one call after the last chunk, when the socket's buffer is empty. With
    // 250 bytes and chunks of 100, the calls send 100, 100 and 50, and the fourth finishes.
    if (left <= 0) {
        closeInput();
        finish(false);
        return;
    }
    // The minimum keeps a file that has grown from sending more than was announced.
    const QByteArray chunk = _input->read(std::min(chunkSize, left));
    if (chunk.isEmpty()) {
        // Shorter than announced, or unreadable: the peer could never complete it.
        log().warning(toString() + QStringLiteral(" -> the file ended early or cannot be read"));
        error(std::nullopt);
        return;
    }
    updatePercents(chunk.size());
    log().debug(toString() + QStringLiteral(" -> ") + QString::number(chunk.size()));
    if (_socket->write(chunk) != chunk.size()) {
        log().warning(toString() + QStringLiteral(" -> cannot write to the relay"));
        error(std::nullopt);
    }
}

void FileTransferNotifier::writeBytesToFile(const QByteArray& chunk) {
    if (!_output) {
        return;
    }
    if (!chunk.isEmpty() && _output->write(chunk) != chunk.size()) {
        log().warning(toString() + QStringLiteral(" -> cannot write the file: ") + _output->errorString());
        error(std::nullopt);
        return;
    }
    updatePercents(chunk.size());
    // Equality is enough, as onReadyRead cuts each chunk so that the counter cannot pass the size.
    if (_counter == _key.file.size) {
        QString path = _outputTarget;
        // Writes are buffered, so a full disk may show only when closing flushes them. The error
        // is therefore checked before the file is put in place.
        _output->close();
        bool placed = false;
        if (_output->error() == QFileDevice::NoError) {
            if (_replaceExisting) {
                // The user saw "File exists!" for this folder and approved: one step replaces it,
                // and the file there stays whole until this moment.
                placed = std::rename(QFile::encodeName(_output->fileName()).constData(),
                                     QFile::encodeName(path).constData()) == 0;
            } else {
                // Nobody agreed to lose what is there now: the file takes the next free name.
                const QString folder = QFileInfo(path).absolutePath();
                // The first try uses the plain name, later ones a numbered one.
                for (int attempt = 0; attempt < 100 && !placed; ++attempt) {
                    if (attempt > 0) {
                        path = freeFilePath(folder, _key.file.name);
                    }
                    placed = renameNoReplace(_output->fileName(), path);
                    // EEXIST means that the name was taken, perhaps after freeFilePath looked, and
                    // another is tried. No other failure would be cured by a new name.
                    if (!placed && errno != EEXIST) {
                        break;
                    }
                }
            }
        }
        if (!placed) {
            log().warning(toString() + QStringLiteral(" -> cannot complete the file"));
            // Its reset drops `_output` and with it the partial file.
            error(std::nullopt);
            return;
        }
        // Turned off before the object goes, since its file is now the finished one under another
        // name.
        _output->setAutoRemove(false);
        _output.reset();
        _writtenPath = path;
        finish(true);
    }
}

void FileTransferNotifier::updatePercents(std::int64_t count) {
    _counter += count;
    // An empty file counts as complete, which also avoids a division by zero.
    const double percents = _key.file.size > 0
                                ? static_cast<double>(_counter) / static_cast<double>(_key.file.size) * 100.0
                                : 100.0;
    const auto rounded = std::llround(percents);
    // Logs each tenth once: 29.6 rounds to 30 and is logged, 30.2 after it is not. This works
    // because the status still holds the previous percentage until the change below.
    if (rounded % 10 == 0 && rounded != std::llround(state().percents)) {
        log().debug(
            toString() +
            QStringLiteral(" -> transmission %1% (%2 of %3)").arg(rounded).arg(_counter).arg(_key.file.size));
    }
    const std::int64_t counter = _counter;
    change(
        [percents, counter](FileTransferStatus& s) {
            s.percents = percents;
            s.currentBytes = counter;
        },
        false);
    pushProgress();
}

void FileTransferNotifier::finish(bool sendMessage) {
    logStep(QStringLiteral("finish"));
    _sending = false;
    // The state changes before the message, which would throw while transferring and takes its
    // "finish" from the new state.
    change([](FileTransferStatus& s) { s.transferState = FileTransferState::transferred; }, true);
    if (sendMessage) {
        sendFileTransferMessage();
    }
    closeInput();
    // Gracefully: what was handed to the connection still goes out before it closes.
    if (_socket) {
        QTcpSocket* socket = _socket.data();
        // From here the socket looks after itself: the notifier's handlers are cut and it deletes
        // itself once disconnected or failed. A new attempt can set `_socket` again meanwhile.
        _socket.clear();
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { (void)socket->readAll(); });
        socket->disconnectFromHost();
        // An already closed socket will not emit disconnected again, so it is deleted from here.
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
        }
    }
    stopTimers();
}

void FileTransferNotifier::error(std::optional<QString> text, bool tellPeer) {
    // Both values are saved first because reset sets them to zero.
    const std::int64_t counter = _counter;
    const double percents = state().percents;
    reset();
    // The progress reached stays on show, in the error colour.
    change(
        [&](FileTransferStatus& s) {
            s.transferState = FileTransferState::error;
            s.fileTransferError = text;
            s.percents = percents;
            s.currentBytes = counter;
        },
        true);
    if (tellPeer) {
        // The peer is told "decline", since processFileTransferMessage does not act on "error".
        sendFileTransferMessage(QStringLiteral("decline"));
    }
}

void FileTransferNotifier::reset() {
    // Has to be read before closeInput, which clears `_sending`. transferState, the window id and
    // the chosen folder are left alone by a reset; the caller sets the next state.
    _stopRequested = _sending;
    _sending = false;
    closeInput();
    dropPartialFile();
    clearSockets();
    _counter = 0;
    _control.clear();
    change(
        [](FileTransferStatus& s) {
            s.percents = 0;
            s.currentBytes = 0;
            s.fileTransferError.reset();
        },
        false);
}

void FileTransferNotifier::clearSockets() {
    // Comes before the socket check, so the timers stop even when there is no socket.
    stopTimers();
    if (!_socket) {
        return;
    }
    QTcpSocket* socket = _socket.data();
    _socket.clear();
    // Cut before abort, so that no handler takes this close for a lost peer. deleteLater is needed
    // because this can run inside one of the socket's own signals.
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
}

void FileTransferNotifier::closeInput() {
    _sending = false;
    if (_input) {
        _input->close();
        _input.reset();
    }
}

void FileTransferNotifier::dropPartialFile() {
    if (_output) {
        // Removes the partial file; a file already at the target stays as it was.
        _output.reset();
    }
}

} // namespace talvano
