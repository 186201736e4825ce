/*
 * Hands the whole buffer to the descriptor by repeated POSIX write calls, moving the pointer and
 * the remaining size together.
 */
#include "DITKit/Offload/WriteAll.h"

#include <cerrno>
#include <unistd.h>

namespace DITKit {

bool writeAll(int fd, const void* bytes, std::size_t size) noexcept {
    auto next = static_cast<const unsigned char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        if (written < 0) {
            // The interrupted call wrote nothing, so the same range is tried again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            // Not expected of a regular file; looping would never end.
            errno = EIO;
            return false;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace DITKit
