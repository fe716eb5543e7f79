#pragma once

#include "platform/parlo/parlo_abi.h"
#include "platform/parlo/parlosim.h"

#include <nlohmann/json.hpp>

#include <string>

namespace parlotest {

// libparlo_bindings opened with dlopen and every entry point bound by name, the
// way the application's binding reaches the engine.
struct ParloLibrary {
#define PARLOTEST_MEMBER(RET, NAME, PARAMS) NAME##_fn NAME = nullptr;
    PARLO_ENTRY_POINTS(PARLOTEST_MEMBER)
    PARLOSIM_ENTRY_POINTS(PARLOTEST_MEMBER)
#undef PARLOTEST_MEMBER

    static ParloLibrary& get();
    static std::string path();
    // Names the library does not export (empty when all resolve).
    std::string missing;
    void* handle = nullptr;

    // Conveniences over the ABI; every handle made here is released here.
    parlo_string* text(const std::string& value) const {
        return parlokit_std_string_create_handle(value.c_str());
    }
    std::string takeText(parlo_string* handle) const;
    nlohmann::json command(const nlohmann::json& command) const;
    nlohmann::json handleCounts() const {
        return command({{"cmd", "handles"}});
    }
    nlohmann::json journal() const {
        return command({{"cmd", "journal"}})["entries"];
    }
    nlohmann::json state() const {
        return command({{"cmd", "state"}});
    }

private:
    ParloLibrary();
};

} // namespace parlotest
