/*
 * Fills a buffer with random bytes by calling getrandom until it is full.
 */
#include "platform/store/random_bytes.h"

#include <cerrno>
#include <sys/random.h>

namespace platform {

bool fillRandomBytes(void* data, std::size_t size) {
    auto* out = static_cast<unsigned char*>(data);
    std::size_t filled = 0;
    while (filled < size) {
        // A call may give fewer bytes than asked, so each starts at the first unfilled byte.
        const ssize_t got = ::getrandom(out + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace platform
