/*
 * Puts a thin layer over SQLite's default file layer that gathers writes to the write-ahead log.
 * storeOpen gives a log file the walMethods table and leaves any other file to the system layer.
 * walWrite decides when to hold and when to write, and writeHeld empties the buffer before a call
 * that depends on the file's contents or size. The buffer belongs to one open file, from storeOpen
 * to walClose. StoreVfs::name must run before a database can be opened through the layer, because
 * it fills and registers storeVfs.
 */
#include "platform/store/store_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>

namespace platform {

namespace {

// A WAL frame is a 24-byte header, written on its own, then the page. Bytes 4 to 7 of the
// header are the database size after the commit on the last frame of a commit, else 0.
constexpr int frameHeaderSize = 24;
// Bound on what is held while one large transaction spills pages before its commit.
constexpr std::size_t maxHeldBytes = 4 * 1024 * 1024;
constexpr std::size_t maxWriteBytes = 64 * 1024;

// SQLite allocates this as raw bytes and no constructor runs, so storeOpen sets each field and the
// text buffer is a pointer. base must stay the first member, since SQLite knows the file by that
// address.
struct WalFile {
    sqlite3_file base;
    sqlite3_file* system; // the system layer's file, right behind this struct
    std::string* held;    // contiguous bytes from heldAt, not yet written
    sqlite3_int64 heldAt;
    bool afterHeader; // the last write was a frame header: a page follows
    bool commitFrame; // the last header written ends a commit: its page completes it
};

// Rounds the struct's size up to a multiple of 8, so that the system's file behind it is aligned:
// 36 would give 43 / 8 * 8 = 40, and 40 stays 40.
constexpr int systemFileOffset = static_cast<int>((sizeof(WalFile) + 7) / 8 * 8);

sqlite3_vfs storeVfs;

// The system's functions must get their own sqlite3_vfs, not storeVfs, as they may read their own
// data from it.
sqlite3_vfs* systemVfs() {
    return static_cast<sqlite3_vfs*>(storeVfs.pAppData);
}

WalFile* walFile(sqlite3_file* file) {
    return reinterpret_cast<WalFile*>(file);
}

// Empties the buffer even when a write fails: the bytes are dropped, not tried again, and the
// returned code is the only sign of it. An empty buffer makes no system call and gives SQLITE_OK.
int writeHeld(WalFile* file) {
    int rc = SQLITE_OK;
    const std::string& held = *file->held;
    // The system layer writes at most 128 KiB per call (and nothing for a multiple of it).
    for (std::size_t at = 0; at < held.size() && rc == SQLITE_OK; at += maxWriteBytes) {
        const std::size_t size = std::min(maxWriteBytes, held.size() - at);
        rc = file->system->pMethods->xWrite(file->system, held.data() + at, static_cast<int>(size),
                                            file->heldAt + static_cast<sqlite3_int64>(at));
    }
    file->held->clear();
    return rc;
}

// Closes the system's file even when the last write fails, so the handle is not leaked; the
// write's error then wins over the result of the close.
int walClose(sqlite3_file* file) {
    WalFile* wal = walFile(file);
    const int written = writeHeld(wal);
    const int closed = wal->system->pMethods->xClose(wal->system);
    delete wal->held;
    wal->held = nullptr;
    return written != SQLITE_OK ? written : closed;
}

// Writes the held frames, then passes the call on to the system's file: a read, a size or
// a sync must see every byte SQLite has written so far.
template <class Call> int afterHeldFrames(sqlite3_file* file, Call call) {
    WalFile* wal = walFile(file);
    if (const int rc = writeHeld(wal); rc != SQLITE_OK) {
        return rc;
    }
    return call(*wal->system);
}

int walRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
    return afterHeldFrames(
        file, [&](sqlite3_file& system) { return system.pMethods->xRead(&system, out, amount, offset); });
}

// Held bytes form one unbroken run that starts at heldAt. For a commit of two 4096-byte pages, the
// first frame stays in memory, the second header is marked as a commit, and its page sends all 2 *
// 4120 = 8240 bytes out in one call. SQLITE_OK can mean held and not yet written; an error then
// shows up in a later call.
int walWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    WalFile* wal = walFile(file);
    std::string& held = *wal->held;
    // With heldAt 32 and one frame of 4120 bytes held, the next append must be at 4152. Another
    // offset, such as a rewrite of an earlier frame, first sends out the run so far.
    if (!held.empty() && offset != wal->heldAt + static_cast<sqlite3_int64>(held.size())) {
        if (const int rc = writeHeld(wal); rc != SQLITE_OK) {
            wal->afterHeader = false;
            wal->commitFrame = false;
            return rc;
        }
    }
    if (held.empty()) {
        wal->heldAt = offset;
    }
    try {
        held.append(static_cast<const char*>(data), static_cast<std::size_t>(amount));
    } catch (const std::bad_alloc&) {
        held.clear();
        return SQLITE_NOMEM;
    }
    bool writeNow = held.size() >= maxHeldBytes;
    // A header is known by its length alone; SQLite's pages are at least 512 bytes and the log's
    // own header is 32.
    if (amount == frameHeaderSize) {
        const auto* header = static_cast<const unsigned char*>(data);
        // One nonzero byte is enough, so byte order does not matter: 0, 0, 0, 5 marks a commit
        // that leaves 5 pages.
        wal->commitFrame = (header[4] | header[5] | header[6] | header[7]) != 0;
        wal->afterHeader = true;
    } else {
        // Only a header's own page is held back, unless it ends a commit; anything else
        // (the log's header, a write of another shape) goes to the file at once.
        writeNow = writeNow || !wal->afterHeader || wal->commitFrame;
        wal->afterHeader = false;
        wal->commitFrame = false;
    }
    return writeNow ? writeHeld(wal) : SQLITE_OK;
}

// Writing first matters: held bytes written after the cut would make the file longer again.
int walTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return afterHeldFrames(file,
                           [&](sqlite3_file& system) { return system.pMethods->xTruncate(&system, size); });
}

int walSync(sqlite3_file* file, int flags) {
    return afterHeldFrames(file,
                           [&](sqlite3_file& system) { return system.pMethods->xSync(&system, flags); });
}

int walFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return afterHeldFrames(file,
                           [&](sqlite3_file& system) { return system.pMethods->xFileSize(&system, size); });
}

int walLock(sqlite3_file* file, int level) {
    WalFile* wal = walFile(file);
    return wal->system->pMethods->xLock(wal->system, level);
}

int walUnlock(sqlite3_file* file, int level) {
    WalFile* wal = walFile(file);
    return wal->system->pMethods->xUnlock(wal->system, level);
}

int walCheckReservedLock(sqlite3_file* file, int* reserved) {
    WalFile* wal = walFile(file);
    return wal->system->pMethods->xCheckReservedLock(wal->system, reserved);
}

int walFileControl(sqlite3_file* file, int op, void* argument) {
    return afterHeldFrames(
        file, [&](sqlite3_file& system) { return system.pMethods->xFileControl(&system, op, argument); });
}

int walSectorSize(sqlite3_file* file) {
    WalFile* wal = walFile(file);
    return wal->system->pMethods->xSectorSize(wal->system);
}

int walDeviceCharacteristics(sqlite3_file* file) {
    WalFile* wal = walFile(file);
    return wal->system->pMethods->xDeviceCharacteristics(wal->system);
}

// walMethods declares version 3 whatever the system's file offers, so each newer method checks for
// itself. Shared memory came with version 2; an older table has no such entry to call.
int walShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
    WalFile* wal = walFile(file);
    if (wal->system->pMethods->iVersion < 2) {
        return SQLITE_IOERR;
    }
    return wal->system->pMethods->xShmMap(wal->system, region, size, extend, memory);
}

int walShmLock(sqlite3_file* file, int offset, int count, int flags) {
    WalFile* wal = walFile(file);
    if (wal->system->pMethods->iVersion < 2) {
        return SQLITE_IOERR;
    }
    return wal->system->pMethods->xShmLock(wal->system, offset, count, flags);
}

void walShmBarrier(sqlite3_file* file) {
    WalFile* wal = walFile(file);
    if (wal->system->pMethods->iVersion >= 2) {
        wal->system->pMethods->xShmBarrier(wal->system);
    }
}

int walShmUnmap(sqlite3_file* file, int deleteFlag) {
    WalFile* wal = walFile(file);
    if (wal->system->pMethods->iVersion < 2) {
        return SQLITE_OK;
    }
    return wal->system->pMethods->xShmUnmap(wal->system, deleteFlag);
}

// A null page with SQLITE_OK tells SQLite to use xRead instead. Held bytes are written first, as a
// mapped view shows only what is in the file.
int walFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** page) {
    WalFile* wal = walFile(file);
    *page = nullptr;
    if (const int rc = writeHeld(wal); rc != SQLITE_OK) {
        return rc;
    }
    if (wal->system->pMethods->iVersion < 3) {
        return SQLITE_OK;
    }
    return wal->system->pMethods->xFetch(wal->system, offset, amount, page);
}

int walUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    WalFile* wal = walFile(file);
    if (wal->system->pMethods->iVersion < 3) {
        return SQLITE_OK;
    }
    return wal->system->pMethods->xUnfetch(wal->system, offset, page);
}

// The entries are matched by position, so their order must be that of sqlite3_io_methods.
const sqlite3_io_methods walMethods = {
    3,
    walClose,
    walRead,
    walWrite,
    walTruncate,
    walSync,
    walFileSize,
    walLock,
    walUnlock,
    walCheckReservedLock,
    walFileControl,
    walSectorSize,
    walDeviceCharacteristics,
    walShmMap,
    walShmLock,
    walShmBarrier,
    walShmUnmap,
    walFetch,
    walUnfetch,
};

int storeOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    sqlite3_vfs* system = systemVfs();
    // The system's file sits at the start of the buffer here, so SQLite calls the system's methods
    // without passing through this layer.
    if ((flags & SQLITE_OPEN_WAL) == 0) {
        return system->xOpen(system, name, file, flags, outFlags);
    }
    WalFile* wal = walFile(file);
    // SQLite calls xClose only when this is set. It stays null until the end, so the failing paths
    // below close the system's file themselves; an open can fail and still leave a file that wants
    // a close.
    wal->base.pMethods = nullptr;
    wal->system = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + systemFileOffset);
    wal->system->pMethods = nullptr;
    const int rc = system->xOpen(system, name, wal->system, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (wal->system->pMethods != nullptr) {
            wal->system->pMethods->xClose(wal->system);
        }
        return rc;
    }
    wal->held = new (std::nothrow) std::string;
    if (wal->held == nullptr) {
        wal->system->pMethods->xClose(wal->system);
        return SQLITE_NOMEM;
    }
    wal->heldAt = 0;
    wal->afterHeader = false;
    wal->commitFrame = false;
    // Set last: from here SQLite calls walClose, which needs the buffer.
    wal->base.pMethods = &walMethods;
    return SQLITE_OK;
}

int storeDelete(sqlite3_vfs*, const char* name, int syncDirectory) {
    return systemVfs()->xDelete(systemVfs(), name, syncDirectory);
}

int storeAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
    return systemVfs()->xAccess(systemVfs(), name, flags, result);
}

int storeFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return systemVfs()->xFullPathname(systemVfs(), name, size, out);
}

void* storeDlOpen(sqlite3_vfs*, const char* name) {
    return systemVfs()->xDlOpen(systemVfs(), name);
}

void storeDlError(sqlite3_vfs*, int size, char* message) {
    systemVfs()->xDlError(systemVfs(), size, message);
}

void (*storeDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return systemVfs()->xDlSym(systemVfs(), handle, symbol);
}

void storeDlClose(sqlite3_vfs*, void* handle) {
    systemVfs()->xDlClose(systemVfs(), handle);
}

int storeRandomness(sqlite3_vfs*, int size, char* out) {
    return systemVfs()->xRandomness(systemVfs(), size, out);
}

int storeSleep(sqlite3_vfs*, int microseconds) {
    return systemVfs()->xSleep(systemVfs(), microseconds);
}

int storeCurrentTime(sqlite3_vfs*, double* now) {
    return systemVfs()->xCurrentTime(systemVfs(), now);
}

int storeGetLastError(sqlite3_vfs*, int size, char* message) {
    return systemVfs()->xGetLastError(systemVfs(), size, message);
}

// Exists in the system's layer only from version 2 on, which StoreVfs::name checks before it
// registers.
int storeCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    return systemVfs()->xCurrentTimeInt64(systemVfs(), now);
}

} // namespace

// The static's initialiser runs once, even with several threads, and its result is kept: after a
// failure each later call gives null too, without another try.
const char* StoreVfs::name() {
    static const char* const registered = []() -> const char* {
        sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
        if (system == nullptr || system->iVersion < 2) {
            return nullptr;
        }
        storeVfs = sqlite3_vfs{};
        storeVfs.iVersion = 2;
        // SQLite allocates this much per file, so it must hold the WalFile and the system's file
        // behind it: an offset of 40 and a system file of 120 bytes need 160.
        storeVfs.szOsFile = systemFileOffset + system->szOsFile;
        storeVfs.mxPathname = system->mxPathname;
        storeVfs.zName = "talvano-store";
        storeVfs.pAppData = system;
        storeVfs.xOpen = storeOpen;
        storeVfs.xDelete = storeDelete;
        storeVfs.xAccess = storeAccess;
        storeVfs.xFullPathname = storeFullPathname;
        storeVfs.xDlOpen = storeDlOpen;
        storeVfs.xDlError = storeDlError;
        storeVfs.xDlSym = storeDlSym;
        storeVfs.xDlClose = storeDlClose;
        storeVfs.xRandomness = storeRandomness;
        storeVfs.xSleep = storeSleep;
        storeVfs.xCurrentTime = storeCurrentTime;
        storeVfs.xGetLastError = storeGetLastError;
        storeVfs.xCurrentTimeInt64 = storeCurrentTimeInt64;
        if (sqlite3_vfs_register(&storeVfs, 0) != SQLITE_OK) {
            return nullptr;
        }
        return storeVfs.zName;
    }();
    return registered;
}

} // namespace platform
