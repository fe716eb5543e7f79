#pragma once

#include <cstddef>

namespace platform {

// Fills `size` bytes from the kernel's random source; false when it gives none. Needs no set-up,
// so a new key or nonce costs no start of a crypto library's own generator.
bool fillRandomBytes(void* data, std::size_t size);

} // namespace platform
