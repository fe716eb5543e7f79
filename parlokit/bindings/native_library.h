#pragma once

#include <string>

namespace parlokit {

// A dynamic library in which entry points are looked up by name, or the symbols
// already loaded into the process when nothing could be opened.
class NativeLibrary {
public:
    // Opens `pathOrName`: a bare name first next to the running executable, then by
    // the loader's search; when neither opens, the process's own symbols stand in.
    static NativeLibrary open(const std::string& pathOrName);
    // The symbols of the process.
    static NativeLibrary process();

    // The address of an exported symbol; a missing one raises ArgumentError with the
    // loader's message (callers wrap it with catchArgumentError).
    void* lookup(const char* name) const;

    bool isProcess() const { return _handle == nullptr; }
    // What was opened: the absolute or given path, or "" for the process.
    const std::string& path() const { return _path; }

private:
    NativeLibrary(void* handle, std::string path) : _handle(handle), _path(std::move(path)) {}
    // Never closed: engine threads may still run code of the library.
    void* _handle = nullptr;
    std::string _path;
};

// Runs a lookup; a missing symbol becomes an ArgumentError whose message starts
// with a fixed line naming the binding's interface definition.
void* catchArgumentError(const NativeLibrary& library, const char* name);

// The fixed first line of that error.
extern const char* const missingEntryPointLine;

} // namespace parlokit
