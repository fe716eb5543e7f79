/*
 * Finds the engine's library and resolves entry points in it by name. The open function tries its
 * candidates in turn and falls back to a null handle, which lookup turns into a search of the
 * process's global symbols. A failed open therefore raises nothing itself; the first missing
 * symbol does, through lookup and then catchArgumentError, which puts the fixed line in front.
 */
#include "parlokit/bindings/native_library.h"

#include "parlokit/bindings/native_errors.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace parlokit {

const char* const missingEntryPointLine =
    "The function does not exist in the SIP engine's binding library; check the binding's interface "
    "definition (platform/parlo/parlo_abi.h).";

namespace {

void* tryOpen(const std::string& path) {
    // RTLD_NOW binds undefined functions at load, so an incomplete library fails here and not in a
    // later call.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

std::filesystem::path executableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

} // namespace

NativeLibrary NativeLibrary::open(const std::string& pathOrName) {
    if (pathOrName.empty())
        return process();
    std::filesystem::path given(pathOrName);
    // A name like "libx.so" passes; "lib/x.so" has a parent path and goes straight to the loader.
    if (!given.is_absolute() && !given.has_parent_path()) {
        auto folder = executableFolder();
        if (!folder.empty()) {
            std::string beside = (folder / given).string();
            if (void* h = tryOpen(beside))
                return NativeLibrary(h, beside);
        }
    }
    if (void* h = tryOpen(pathOrName))
        return NativeLibrary(h, pathOrName);
    // The host program may link the engine itself; its symbols are used then.
    return process();
}

NativeLibrary NativeLibrary::process() {
    return NativeLibrary(nullptr, std::string());
}

void* NativeLibrary::lookup(const char* name) const {
    // Clears an older error so the text read below belongs to this dlsym.
    dlerror();
    void* address = dlsym(_handle ? _handle : RTLD_DEFAULT, name);
    if (!address) {
        const char* why = dlerror();
        throw ArgumentError(std::string("Failed to lookup symbol '") + name +
                            "': " + (why ? why : "not found"));
    }
    return address;
}

void* catchArgumentError(const NativeLibrary& library, const char* name) {
    try {
        return library.lookup(name);
    } catch (const ArgumentError& e) {
        throw ArgumentError(std::string(missingEntryPointLine) + "\n" + e.what());
    }
}

} // namespace parlokit
