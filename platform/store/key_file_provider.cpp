/*
 * Loads the store's key from a private file, or makes the file with a random key on the first run.
 * load() is the main path: it refuses a path inside the store folder, reads an existing file, and
 * otherwise creates one from fresh random bytes. If another process creates the file first, load()
 * drops its own key and reads the other. A key is accepted at exactly ValueCipher::keySize bytes,
 * both when reading and when writing.
 */
#include "platform/store/key_file_provider.h"

#include "platform/store/random_bytes.h"
#include "platform/store/value_cipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Compares cleaned absolute paths. An empty folder means that no store folder was given, so
// nothing counts as inside.
bool isInside(const QString& path, const QString& folder) {
    if (folder.isEmpty()) {
        return false;
    }
    // The added slash makes the match end at a folder name: with the folder /data/store,
    // /data/store/key is inside but /data/store2/key is not.
    const QString cleanFolder = QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(cleanFolder);
}

} // namespace

KeyFileProvider::KeyFileProvider(QString path, Logger& log, QString storeFolder)
    : _path(QFileInfo(path).absoluteFilePath()), _log(log), _storeFolder(std::move(storeFolder)) {}

bool KeyFileProvider::exists() const {
    return QFileInfo::exists(_path);
}

std::optional<QByteArray> KeyFileProvider::read() {
    const QByteArray native = QFile::encodeName(_path);
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // A missing file is an ordinary answer and is not logged; other errors are.
        if (errno != ENOENT) {
            _log.error(QStringLiteral("store: key file %1 cannot be read: %2").arg(_path, errnoText()));
        }
        return std::nullopt;
    }
    struct stat info {};
    // The check uses the open descriptor, so it describes the very file that is read below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        _log.error(QStringLiteral("store: key file %1 is not a regular file").arg(_path));
        return std::nullopt;
    }
    if ((info.st_mode & 077) != 0) {
        _log.warning(QStringLiteral("store: key file %1 was readable by others; made private").arg(_path));
        ::fchmod(fd, 0600);
    }
    // One byte more than a key, so that a file that is too long shows up: a file of 40 bytes gives
    // a total of 33, not 32, and is refused.
    QByteArray key(ValueCipher::keySize + 1, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < key.size()) {
        const auto got = ::read(fd, key.data() + total, static_cast<size_t>(key.size() - total));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of file and a read error both end the loop; the size check below then turns down a
        // short result.
        if (got <= 0) {
            break;
        }
        total += got;
    }
    ::close(fd);
    if (total != ValueCipher::keySize) {
        explicit_bzero(key.data(), static_cast<size_t>(key.size()));
        _log.error(QStringLiteral("store: key file %1 does not hold a key of 32 bytes").arg(_path));
        return std::nullopt;
    }
    key.truncate(ValueCipher::keySize);
    return key;
}

bool KeyFileProvider::create(const QByteArray& key) {
    if (key.size() != ValueCipher::keySize) {
        return false;
    }
    const QString folder = QFileInfo(_path).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            _log.error(QStringLiteral("store: folder of the key file %1 cannot be created").arg(_path));
            return false;
        }
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    // Written under a temporary name and linked into place, so the key file is never seen half
    // written and an existing one is never replaced.
    const QByteArray target = QFile::encodeName(_path);
    // The process id keeps two processes from sharing a temporary name. A leftover of the same
    // name is unlinked first, because O_EXCL would fail on it.
    const QByteArray temporary = target + ".new-" + QByteArray::number(::getpid());
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        _log.error(QStringLiteral("store: key file %1 cannot be created: %2").arg(_path, errnoText()));
        return false;
    }
    ::fchmod(fd, 0600);
    // The bytes are flushed to disk before the link gives them their final name.
    const bool written =
        ::write(fd, key.constData(), static_cast<size_t>(key.size())) == key.size() && ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = written && ::link(temporary.constData(), target.constData()) == 0;
    // Saved at once, since the unlink below can overwrite errno.
    const int linkError = errno;
    ::unlink(temporary.constData());
    if (!linked) {
        // Not logged, because losing this race is expected: load() goes on to read the file that
        // won.
        if (written && linkError == EEXIST) {
            return false;
        }
        _log.error(QStringLiteral("store: key file %1 cannot be written: %2")
                       .arg(_path, QString::fromLocal8Bit(std::strerror(linkError))));
        return false;
    }
    return true;
}

std::optional<QByteArray> KeyFileProvider::load() {
    if (isInside(_path, _storeFolder)) {
        _log.error(QStringLiteral("store: the key file %1 must not lie inside the store folder").arg(_path));
        return std::nullopt;
    }
    if (exists()) {
        return read();
    }
    QByteArray key(ValueCipher::keySize, Qt::Uninitialized);
    if (!fillRandomBytes(key.data(), ValueCipher::keySize)) {
        _log.error(QStringLiteral("store: no random bytes for a new key"));
        return std::nullopt;
    }
    if (!create(key)) {
        // The unused key is wiped before the buffer is released.
        explicit_bzero(key.data(), static_cast<size_t>(key.size()));
        // Someone else made the file meanwhile: theirs is the key.
        return exists() ? read() : std::nullopt;
    }
    _log.info(QStringLiteral("store: new key file %1 created").arg(_path));
    return key;
}

} // namespace platform
