/*
 * Opens the engine's shared library from the folder of the running test program and binds its
 * entry points by name. The single instance is built on the first get() and shared by the whole
 * program; takeText and command then call through its pointers and release what the engine hands
 * them.
 */
#include "parlo_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace parlotest {

std::string ParloLibrary::path() {
    auto exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path() / "libparlo_bindings.so").string();
}

ParloLibrary::ParloLibrary() {
    // RTLD_NOW makes an unresolved function fail here, not in the middle of a test.
    handle = dlopen(path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw std::runtime_error(std::string("cannot open the engine: ") + dlerror());
// A name that is not found does not throw; it is added to missing and its pointer stays null.
#define PARLOTEST_BIND(RET, NAME, PARAMS)                                                                    \
    NAME = reinterpret_cast<NAME##_fn>(dlsym(handle, #NAME));                                                \
    if (!NAME)                                                                                               \
        missing += std::string(#NAME) + " ";
    PARLO_ENTRY_POINTS(PARLOTEST_BIND)
    PARLOSIM_ENTRY_POINTS(PARLOTEST_BIND)
#undef PARLOTEST_BIND
}

ParloLibrary& ParloLibrary::get() {
    static ParloLibrary library;
    return library;
}

std::string ParloLibrary::takeText(parlo_string* handle) const {
    const char* value = parlokit_std_string_get_value(handle);
    // The text is copied before the release, since value belongs to the handle.
    std::string out = value ? value : "";
    parlokit_std_string_release_handle(handle);
    return out;
}

nlohmann::json ParloLibrary::command(const nlohmann::json& c) const {
    char* reply = parlosim_command(c.dump().c_str());
    auto out = nlohmann::json::parse(reply);
    parlosim_free(reply);
    return out;
}

} // namespace parlotest
