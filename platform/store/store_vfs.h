#pragma once

namespace platform {

// The SQLite file layer of the store: the system's, except that SQLite's appends to the WAL are
// held in memory until the last frame of a commit is appended, and then written with one system
// call instead of two per page. The commit is in the file before SQLite reports it done, as
// without the layer, and a failed write fails the commit.
class StoreVfs {
public:
    // Its name for sqlite3_open_v2, registered (not as the default) on first use; null when the
    // system's layer is missing.
    static const char* name();
};

} // namespace platform
