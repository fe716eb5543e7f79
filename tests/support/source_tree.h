#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testsupport {

// A file of the source tree, whose folder CTest passes in TALVANO_TEST_SOURCE_DIR: a folder compiled in
// would make each checkout's units differ.
inline std::string sourceTreePath(const std::string& relative) {
    const char* root = std::getenv("TALVANO_TEST_SOURCE_DIR");
    if (!root || !*root)
        throw std::runtime_error("TALVANO_TEST_SOURCE_DIR is not set (run the tests through ctest): no " + relative);
    return std::string(root) + "/" + relative;
}

} // namespace testsupport
