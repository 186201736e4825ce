/*
 * Keeps one fuzz input at a time in an anonymous memory file, which readers that need a path open
 * through /proc/self/fd.
 */
#include "MemoryFile.h"

#include "DITKit/Support/FileWriting.h"

#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

MemoryFile::MemoryFile() : fd_(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
    if (fd_ < 0) {
        std::abort();
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

void MemoryFile::replace(const std::uint8_t* data, std::size_t size) {
    // Truncating does not move the write offset; without the seek, a shorter input would land
    // behind a gap of zero bytes.
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0 ||
        !DITKit::writeAll(fd_, data, size)) {
        std::abort();
    }
}
