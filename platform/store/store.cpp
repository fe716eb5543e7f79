/*
 * Opens a folder as a store, loads its boxes from a SQLite database into memory and writes changes
 * back. Store::open() makes the folder private and takes its lock before it touches the database.
 * openBox() reads the rows of a box, decrypts them where needed and decodes them into the box's
 * map. Changes run the other way: write() collects them in a batch, and commit() encodes them,
 * stores them in one transaction, updates the maps and then emits the signals. After close() the
 * loaded boxes can still be read, but changes are refused.
 */
#include "platform/store/store.h"

#include "platform/store/binary_reader.h"
#include "platform/store/binary_writer.h"
#include "platform/store/store_database.h"
#include "platform/store/store_error.h"
#include "platform/store/value_cipher.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool validBoxName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9_.-]{1,255}$"));
    return pattern.match(name).hasMatch();
}

void makePrivateFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        throw StoreError(QStringLiteral("The store folder %1 cannot be created.").arg(folder));
    }
    // mkpath leaves the mode of an existing folder alone, so the mode is set on each open.
    if (::chmod(QFile::encodeName(folder).constData(), 0700) != 0) {
        throw StoreError(QStringLiteral("The store folder %1 cannot be made private: %2")
                             .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    }
}

// The boxes are held in memory, so a second process on the same folder would hand out the same
// integer keys and overwrite the first one's records: one process at a time holds this lock.
int lockFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/store.lock"));
    // O_CLOEXEC matters for the lock: a program started from this process would otherwise inherit
    // the descriptor and keep the folder locked after the store is closed.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw StoreError(QStringLiteral("The store lock in %1 cannot be created: %2")
                             .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // LOCK_NB fails at once instead of waiting for the other process. The kernel drops the lock
    // when its holder ends, so a store.lock file left on disk does not block the next start.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        throw StoreError(QStringLiteral("The store in %1 is in use by another process.").arg(folder));
    }
    return fd;
}

} // namespace

std::unique_ptr<Store> Store::open(const QString& folder, Logger& log) {
    const QString absolute = QDir(folder).absolutePath();
    makePrivateFolder(absolute);
    const int lock = lockFolder(absolute);
    // Until the Store exists nothing owns the lock descriptor, so a failure in here has to close
    // it, or the folder would stay locked for the life of this process.
    try {
        auto database = std::make_unique<StoreDatabase>(absolute + QLatin1Char('/') + databaseFileName);
        return std::unique_ptr<Store>(new Store(absolute, std::move(database), log, lock));
    } catch (...) {
        ::close(lock);
        throw;
    }
}

Store::Store(QString folder, std::unique_ptr<StoreDatabase> database, Logger& log, int lockFd)
    : _folder(std::move(folder)), _database(std::move(database)), _log(log), _lockFd(lockFd) {
    // Queued signal connections need the type registered to carry a BoxEvent from one thread to
    // another.
    qRegisterMetaType<platform::BoxEvent>();
}

Store::~Store() {
    // Boxes hold a reference to the store, so they go while the rest of it is still there.
    _boxes.clear();
    close();
}

// The database is closed before the lock is released, so that the next process cannot get in while
// this one still has it open. A second call does nothing, which lets the destructor follow an
// explicit close().
void Store::close() {
    _database.reset();
    if (_lockFd >= 0) {
        ::close(_lockFd);
        _lockFd = -1;
    }
}

Box& Store::openBox(const QString& name) {
    return openBox(name, nullptr);
}

Box& Store::openEncryptedBox(const QString& name, const QByteArray& key) {
    return openBox(name, &key);
}

Box* Store::box(const QString& name) const {
    const auto it = _boxes.find(name);
    return it == _boxes.end() ? nullptr : it->second.get();
}

// The key pointer also selects the kind of box: null asks for a plain one. A box keeps the kind it
// was created with, and asking for the other kind throws.
Box& Store::openBox(const QString& name, const QByteArray* key) {
    if (!validBoxName(name)) {
        throw StoreError(
            QStringLiteral("Box name \"%1\" is not valid: use 1 to 255 of a-z, 0-9, '_', '-' and '.'.")
                .arg(name.left(300)));
    }
    const bool encrypted = key != nullptr;
    if (Box* open = box(name)) {
        if (open->isEncrypted() != encrypted) {
            throw StoreError(
                QStringLiteral("Box \"%1\" is already open %2 encryption.")
                    .arg(name, open->isEncrypted() ? QStringLiteral("with") : QStringLiteral("without")));
        }
        // This comes before the check for a closed store, so a box that is already loaded can
        // still be fetched after close().
        return *open;
    }
    if (!_database) {
        throw StoreError(QStringLiteral("Box \"%1\" cannot be opened: the store is closed.").arg(name));
    }
    std::unique_ptr<ValueCipher> cipher;
    if (encrypted) {
        // Built before the database row is inserted, so an exception from here leaves no new box
        // behind.
        cipher = std::make_unique<ValueCipher>(*key);
    }
    auto row = _database->findBox(name);
    if (!row) {
        row = StoreDatabase::BoxRow{_database->insertBox(name, encrypted), encrypted, 0};
    }
    if (row->encrypted != encrypted) {
        throw StoreError(row->encrypted
                             ? QStringLiteral("Box \"%1\" is encrypted; it needs its key.").arg(name)
                             : QStringLiteral("Box \"%1\" is not encrypted.").arg(name));
    }
    std::unique_ptr<Box> created(new Box(*this, name, row->id, row->nextKey, std::move(cipher)));
    int dropped = 0;
    _database->loadEntries(row->id, [&](const StoreKey& entryKey, const QByteArray& stored) {
        // Also the keys of values left out stay taken: a later add must not overwrite them.
        if (entryKey.isInteger() && entryKey.integer() >= created->_nextKey) {
            // With a stored counter of 0 and entries under 3 and 7, the counter ends at 8. A
            // stored counter that is already higher stays.
            created->_nextKey = entryKey.integer() + 1;
        }
        QByteArray plain;
        if (created->_cipher) {
            auto opened = created->_cipher->open(stored, associatedData(name, entryKey));
            if (!opened) {
                // Only this entry is skipped, and loading goes on with the next. Its row stays in
                // the database.
                ++dropped;
                _log.error(QStringLiteral("store: box \"%1\": the value under key %2 cannot be decrypted "
                                          "(another key or changed bytes); it is left out")
                               .arg(name, entryKey.describe()));
                return;
            }
            plain = std::move(*opened);
        } else {
            plain = stored;
        }
        try {
            created->_entries.emplace(entryKey, decode(plain));
        } catch (const StoreError& error) {
            ++dropped;
            _log.error(QStringLiteral(
                           "store: box \"%1\": the value under key %2 cannot be read (%3); it is left out")
                           .arg(name, entryKey.describe(), error.message()));
        }
    });
    if (dropped > 0) {
        _log.warning(
            QStringLiteral("store: box \"%1\" opened without %2 unreadable value(s)").arg(name).arg(dropped));
    }
    Box& result = *created;
    // The box is registered only once it is fully loaded, so an exception on the way leaves no
    // partly filled box in the map. The reference taken above stays valid, because the move hands
    // over the pointer and not the box.
    _boxes.emplace(name, std::move(created));
    return result;
}

QByteArray Store::encode(const StoreValue& value) const {
    BinaryWriter writer(_adapters);
    writer.writeValue(value);
    return writer.takeBytes();
}

StoreValue Store::decode(const QByteArray& bytes) const {
    BinaryReader reader(_adapters, bytes);
    StoreValue value = reader.readValue();
    // Bytes after a complete value mean that the data does not match what its reader expects, so
    // the value is refused rather than cut short.
    if (!reader.atEnd()) {
        throw StoreError(
            QStringLiteral("Stored value has %1 byte(s) left over.").arg(reader.availableBytes()));
    }
    return value;
}

// Builds the bytes that tie an encrypted value to its place. openBox() and commit() must pass the
// same bytes for the same box and key, so a change of this layout would make existing encrypted
// values unreadable. Box "ab" with the integer key 5 gives 02 61 62, then 00 for an integer key,
// then 05 00 00 00, lowest byte first.
QByteArray Store::associatedData(const QString& boxName, const StoreKey& key) {
    const QByteArray name = boxName.toUtf8();
    QByteArray data;
    data.append(static_cast<char>(name.size()));
    data.append(name);
    if (key.isInteger()) {
        data.append('\0');
        const auto integer = static_cast<std::uint32_t>(key.integer());
        for (int i = 0; i < 4; ++i) {
            data.append(static_cast<char>((integer >> (8 * i)) & 0xFF));
        }
    } else {
        const QByteArray text = key.text().toUtf8();
        // The marker 1 keeps text keys apart from integer keys, which have 0 here.
        data.append('\1');
        data.append(static_cast<char>(text.size()));
        data.append(text);
    }
    return data;
}

// Runs the callback to collect operations and then commits them together. If the callback throws,
// the batch is dropped before the database or a box has been touched.
bool Store::write(const std::function<void(StoreBatch&)>& fill) {
    StoreBatch batch;
    try {
        fill(batch);
    } catch (const std::exception& error) {
        reportError(QStringLiteral("a change was abandoned: %1").arg(QString::fromUtf8(error.what())));
        return false;
    }
    return commit(batch);
}

// Works in three stages: check and encode all operations, write them in one transaction, then
// bring memory in line and emit. A failure in the first two returns false with the boxes in memory
// unchanged.
bool Store::commit(const StoreBatch& batch) {
    using Kind = StoreBatch::Operation::Kind;
    if (batch.isEmpty()) {
        // An empty batch succeeds even on a closed store.
        return true;
    }
    if (!_database) {
        reportError(QStringLiteral("a change was refused: the store is closed"));
        return false;
    }
    // Everything that can fail before the transaction is checked first.
    std::vector<QByteArray> stored(batch._operations.size());
    // The key counter is implied by the stored integer keys; it is written only when a change
    // removes entries, so that the highest key stays taken after its entry is gone.
    struct Counter {
        Box* box;
        std::int64_t next;
        bool removes;
    };
    std::vector<Counter> counters;
    // Finds the counter of a box, or starts one from the box's current value. The returned
    // reference holds only until the next call, because adding a counter can move the vector's
    // contents.
    const auto counterOf = [&counters](Box* target) -> Counter& {
        for (auto& counter : counters) {
            if (counter.box == target) {
                return counter;
            }
        }
        return counters.emplace_back(Counter{target, target->_nextKey, false});
    };
    for (std::size_t i = 0; i < batch._operations.size(); ++i) {
        const auto& operation = batch._operations[i];
        Box* target = operation.box;
        if (target == nullptr || &target->_store != this) {
            reportError(QStringLiteral("a change names a box of another store"));
            return false;
        }
        if (operation.kind == Kind::clear) {
            // A clear names no key, so it skips the key check below.
            counterOf(target).removes = true;
            continue;
        }
        if (const auto problem = operation.key.problem()) {
            reportError(QStringLiteral("box \"%1\": %2").arg(target->_name, *problem));
            return false;
        }
        if (operation.kind == Kind::remove) {
            counterOf(target).removes = true;
            continue;
        }
        try {
            stored[i] = encode(operation.value);
            if (target->_cipher) {
                // The sealed bytes take the place of the plain ones at the same index, so
                // stored[i] still belongs to operation i in the transaction.
                stored[i] = target->_cipher->seal(stored[i], associatedData(target->_name, operation.key));
            }
        } catch (const StoreError& error) {
            reportError(QStringLiteral("box \"%1\": the value for key %2 cannot be written: %3")
                            .arg(target->_name, operation.key.describe(), error.message()));
            return false;
        }
        auto& counter = counterOf(target);
        if (operation.key.isInteger() && operation.key.integer() >= counter.next) {
            // With next at 5, a put under 9 raises it to 10, while a put under 2 leaves it at 5.
            // The box itself is not changed until the commit has succeeded.
            counter.next = operation.key.integer() + 1;
        }
    }
    try {
        _database->begin();
        // Operations run in batch order, so a put after a clear of the same box survives and a put
        // before it does not.
        for (std::size_t i = 0; i < batch._operations.size(); ++i) {
            const auto& operation = batch._operations[i];
            switch (operation.kind) {
            case Kind::put:
                _database->putEntry(operation.box->_id, operation.key, stored[i]);
                break;
            case Kind::remove:
                _database->deleteEntry(operation.box->_id, operation.key);
                break;
            case Kind::clear:
                _database->clearBox(operation.box->_id);
                break;
            }
        }
        for (const auto& counter : counters) {
            if (counter.removes) {
                // Take a box with the keys 1 and 9 whose entry 9 is removed: 10 is stored here,
                // while the remaining entries alone would give 2 at the next opening.
                _database->raiseNextKey(counter.box->_id, counter.next);
            }
        }
        _database->commit();
    } catch (const StoreError& error) {
        _database->rollback();
        reportError(QStringLiteral("a change was rolled back: %1").arg(error.message()));
        return false;
    }

    // The events are collected first and emitted at the end, so that receivers see the whole batch
    // applied and not a state in between.
    std::vector<std::pair<Box*, BoxEvent>> events;
    for (const auto& operation : batch._operations) {
        Box* target = operation.box;
        auto& entries = target->_entries;
        switch (operation.kind) {
        case Kind::put:
            entries[operation.key] = operation.value;
            events.push_back({target, {target->_name, operation.key, operation.value, false}});
            break;
        case Kind::remove:
            // Removing a key that is not there still succeeds but gives no event.
            if (entries.erase(operation.key) != 0) {
                events.push_back({target, {target->_name, operation.key, {}, true}});
            }
            break;
        case Kind::clear:
            // The events are built before the map is emptied, since its keys are needed for them.
            // They include entries put earlier in the same batch.
            for (const auto& entry : entries) {
                events.push_back({target, {target->_name, entry.first, {}, true}});
            }
            entries.clear();
            break;
        }
    }
    for (const auto& counter : counters) {
        // Taking the larger value means that a commit never lowers a box's counter.
        counter.box->_nextKey = std::max(counter.box->_nextKey, counter.next);
    }
    // Entries and counters are final by now, and the events are copies, so a receiver can start
    // another write from its handler.
    for (const auto& [target, event] : events) {
        emit target->changed(event);
    }
    return true;
}

// Returns the values in the order of the links. Keys without an entry are skipped, so the result
// can be shorter than the list: three links with one deleted target give two values, and positions
// no longer match.
std::vector<StoreValue> Store::resolve(const StoreLinkList& links) const {
    std::vector<StoreValue> result;
    const Box* target = box(links.boxName);
    if (target == nullptr) {
        _log.warning(QStringLiteral("store: links into box \"%1\", which is not open").arg(links.boxName));
        return result;
    }
    result.reserve(links.keys.size());
    for (const auto& key : links.keys) {
        const auto it = target->_entries.find(key);
        if (it != target->_entries.end()) {
            result.push_back(it->second);
        }
    }
    return result;
}

void Store::reportError(const QString& message) {
    _lastError = message;
    _log.error(QStringLiteral("store: ") + message);
}

} // namespace platform
