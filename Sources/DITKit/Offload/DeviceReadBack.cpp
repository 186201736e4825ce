#include "DITKit/Offload/DeviceReadBack.h"

#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/FileSystemError.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace DITKit {
namespace {

// Offsets, lengths and buffer addresses of direct reads are multiples of
// this; it covers devices with 512-byte and 4 KiB logical blocks.
constexpr std::size_t directAlignment = 4096;

std::size_t roundedUp(std::size_t size) {
    const std::size_t atLeastOne = size == 0 ? 1 : size;
    return (atLeastOne + directAlignment - 1) / directAlignment * directAlignment;
}

/// Puts the copy on the device, then forgets its cached pages, so the reads
/// that follow come from the device.
void flushAndDropCache(int fd, const std::filesystem::path& file) {
    if (::fdatasync(fd) != 0) {
        throw FileSystemError::fromErrno(file);
    }
    if (const int code = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); code != 0) {
        throw FileSystemError(code, file);
    }
}

} // namespace

void DeviceReadBack::FreeAligned::operator()(unsigned char* bytes) const noexcept {
    std::free(bytes);
}

DeviceReadBack::DeviceReadBack(std::size_t chunkSize, Method method)
    : chunkSize_(roundedUp(chunkSize)), method_(method),
      buffer_(static_cast<unsigned char*>(std::aligned_alloc(directAlignment, chunkSize_))) {
    if (!buffer_) {
        throw std::bad_alloc();
    }
}

DeviceReadBack::Outcome DeviceReadBack::hash(const std::filesystem::path& file,
                                             StreamingHasher& hasher,
                                             std::optional<dev_t> requiredDevice) {
    FileDescriptor fd;
    bool direct = false;
    if (method_ == Method::automatic) {
        fd.reset(::open(file.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
        direct = fd.isOpen();
        if (!direct && errno != EINVAL) {
            return Outcome::couldNotOpen;
        }
    }
    if (!direct) {
        fd.reset(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd) {
            return Outcome::couldNotOpen;
        }
    }
    if (requiredDevice) {
        struct stat properties {};
        if (::fstat(fd.get(), &properties) != 0) {
            throw FileSystemError::fromErrno(file);
        }
        if (properties.st_dev != *requiredDevice) {
            return Outcome::elsewhere;
        }
    }
    if (!direct) {
        flushAndDropCache(fd.get(), file);
    }

    // `position` counts the bytes fed so far. A direct read must start at an
    // aligned offset, so after the short read at the end of a file whose size
    // is not a multiple of the alignment, the next read starts at the block
    // boundary below and skips what was already fed.
    std::int64_t position = 0;
    for (;;) {
        const std::size_t alignment = direct ? directAlignment : 1;
        const auto skip = static_cast<std::size_t>(position % static_cast<std::int64_t>(alignment));
        const off_t start = position - static_cast<off_t>(skip);
        const ssize_t count = ::pread(fd.get(), buffer_.get(), chunkSize_, start);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (direct && errno == EINVAL) {
                // The file system took O_DIRECT at open but not this read's shape.
                if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_DIRECT) != 0) {
                    throw FileSystemError::fromErrno(file);
                }
                flushAndDropCache(fd.get(), file);
                direct = false;
                continue;
            }
            throw FileSystemError::fromErrno(file);
        }
        const auto read = static_cast<std::size_t>(count);
        if (read <= skip) {
            return Outcome::read;
        }
        hasher.update(buffer_.get() + skip, read - skip);
        position = start + count;
        if (read < chunkSize_) {
            // A short read is normally the end; the size tells without another read.
            struct stat properties {};
            if (::fstat(fd.get(), &properties) != 0) {
                throw FileSystemError::fromErrno(file);
            }
            if (position >= properties.st_size) {
                return Outcome::read;
            }
        }
    }
}

} // namespace DITKit
