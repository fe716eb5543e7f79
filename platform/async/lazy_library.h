#pragma once

#include <dlfcn.h>

namespace platform {

// Sets `entry` to the library's function `name`; false when the library has none.
template <typename Function> bool bindSymbol(void* handle, const char* name, Function& entry) {
    entry = reinterpret_cast<Function>(dlsym(handle, name));
    return entry != nullptr;
}

// The table of a library's functions, opened at its first use rather than at start-up:
// `bindAll` fills the table from the opened library. Null when the library or one of its
// functions is missing; the answer is kept for the life of the process.
template <typename Table, typename BindAll> const Table* openLazyLibrary(const char* path, BindAll bindAll) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        return nullptr;
    }
    static Table table;
    return bindAll(handle, table) ? &table : nullptr;
}

} // namespace platform
