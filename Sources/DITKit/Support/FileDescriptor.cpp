/*
 * Closes the descriptor held so far, then takes the new one.
 */
#include "DITKit/Support/FileDescriptor.h"

#include <unistd.h>

namespace DITKit {

void FileDescriptor::reset(int fd) noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

} // namespace DITKit
