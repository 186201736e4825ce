#include "DITKit/Offload/DeviceReadBack.h"

#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/FileSystemError.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/aio_abi.h>
#include <new>
#include <sys/stat.h>
#include <sys/syscall.h>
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

std::int64_t sizeOf(int fd, const std::filesystem::path& file) {
    struct stat properties {};
    if (::fstat(fd, &properties) != 0) {
        throw FileSystemError::fromErrno(file);
    }
    return properties.st_size;
}

// The kernel's own asynchronous I/O (not the C library's, which uses
// threads): on a file opened for direct I/O it queues the reads at the drive.
long ioSetup(unsigned events, aio_context_t* context) {
    return ::syscall(SYS_io_setup, events, context);
}
long ioDestroy(aio_context_t context) {
    return ::syscall(SYS_io_destroy, context);
}
long ioSubmit(aio_context_t context, iocb* request) {
    iocb* requests[1] = {request};
    return ::syscall(SYS_io_submit, context, 1, requests);
}
long ioGetEvents(aio_context_t context, io_event* events, long most) {
    return ::syscall(SYS_io_getevents, context, 1, most, events, nullptr);
}

} // namespace

void DeviceReadBack::FreeAligned::operator()(unsigned char* bytes) const noexcept {
    std::free(bytes);
}

DeviceReadBack::DeviceReadBack(std::size_t chunkSize, Method method)
    : chunkSize_(roundedUp(chunkSize)), method_(method),
      buffer_(static_cast<unsigned char*>(
          std::aligned_alloc(directAlignment, chunkSize_ * readsInFlight))) {
    if (!buffer_) {
        throw std::bad_alloc();
    }
    aio_context_t context = 0;
    if (method_ == Method::automatic && ioSetup(readsInFlight, &context) == 0) {
        context_ = context;
    }
}

DeviceReadBack::~DeviceReadBack() {
    if (context_ != 0) {
        ioDestroy(context_);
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
    struct stat properties {};
    if (::fstat(fd.get(), &properties) != 0) {
        throw FileSystemError::fromErrno(file);
    }
    if (requiredDevice && properties.st_dev != *requiredDevice) {
        return Outcome::elsewhere;
    }
    if (!direct) {
        flushAndDropCache(fd.get(), file);
    }

    // A file of one chunk is one read: queueing it would cost two calls.
    std::int64_t position = 0;
    if (direct && context_ != 0 && properties.st_size > static_cast<off_t>(chunkSize_)) {
        position = readAhead(fd.get(), properties.st_size, hasher);
        if (position == properties.st_size && sizeOf(fd.get(), file) == position) {
            return Outcome::read;
        }
    }
    readOn(fd.get(), direct, position, file, hasher);
    return Outcome::read;
}

std::int64_t DeviceReadBack::readAhead(int fd, std::int64_t size, StreamingHasher& hasher) {
    struct Read {
        iocb request{};
        bool done = false;
        long result = 0;
    };
    Read reads[readsInFlight];
    std::size_t first = 0; // the read whose bytes come next, in file order
    std::size_t inFlight = 0;
    std::int64_t submitted = 0;
    std::int64_t hashed = 0;
    bool submitting = true;

    // Waits for the read `read`; false when the kernel cannot say, in which
    // case the context is given up (destroying it waits for what is queued).
    const auto await = [&](Read& read) {
        while (!read.done) {
            io_event events[readsInFlight];
            const long count = ioGetEvents(context_, events, readsInFlight);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                ioDestroy(context_);
                context_ = 0;
                return false;
            }
            for (long index = 0; index < count; ++index) {
                Read& finished = reads[events[index].data];
                finished.done = true;
                finished.result = static_cast<long>(events[index].res);
            }
        }
        return true;
    };
    const auto bytesOf = [&](const Read& read) {
        return buffer_.get() + read.request.aio_data * chunkSize_;
    };

    for (;;) {
        while (submitting && inFlight < readsInFlight && submitted < size) {
            const std::size_t slot = (first + inFlight) % readsInFlight;
            Read& read = reads[slot];
            read = Read{};
            read.request.aio_data = slot;
            read.request.aio_lio_opcode = IOCB_CMD_PREAD;
            read.request.aio_fildes = static_cast<std::uint32_t>(fd);
            read.request.aio_buf = reinterpret_cast<std::uint64_t>(bytesOf(read));
            read.request.aio_nbytes =
                std::min(chunkSize_, roundedUp(static_cast<std::size_t>(size - submitted)));
            read.request.aio_offset = submitted;
            if (ioSubmit(context_, &read.request) != 1) {
                submitting = false; // the ones queued are still read
                break;
            }
            submitted += static_cast<std::int64_t>(read.request.aio_nbytes);
            ++inFlight;
        }
        if (inFlight == 0) {
            return hashed;
        }
        Read& next = reads[first];
        if (!await(next)) {
            return hashed;
        }
        --inFlight;
        first = (first + 1) % readsInFlight;
        const auto offset = static_cast<std::int64_t>(next.request.aio_offset);
        const long expected = static_cast<long>(std::min<std::int64_t>(
            static_cast<std::int64_t>(next.request.aio_nbytes), size - offset));
        if (next.result >= expected) {
            hasher.update(bytesOf(next), static_cast<std::size_t>(expected));
            hashed += expected;
            continue;
        }
        // A refused or short read: what was read is kept, the reads after it
        // are of no use. Wait for them; the caller reads on from here.
        if (next.result > 0) {
            hasher.update(bytesOf(next), static_cast<std::size_t>(next.result));
            hashed += next.result;
        }
        for (; inFlight > 0; --inFlight, first = (first + 1) % readsInFlight) {
            if (!await(reads[first])) {
                break;
            }
        }
        return hashed;
    }
}

void DeviceReadBack::readOn(int fd, bool direct, std::int64_t position,
                            const std::filesystem::path& file, StreamingHasher& hasher) {
    // `position` counts the bytes fed so far. A direct read must start at an
    // aligned offset, so after the short read at the end of a file whose size
    // is not a multiple of the alignment, the next read starts at the block
    // boundary below and skips what was already fed. Each read asks only for
    // what is left of the file, as the file system reported its size: past
    // the end the kernel would zero-fill the rest of the buffer for nothing.
    std::int64_t size = sizeOf(fd, file);
    unsigned char* const buffer = buffer_.get();
    for (;;) {
        const std::size_t alignment = direct ? directAlignment : 1;
        const auto skip = static_cast<std::size_t>(position % static_cast<std::int64_t>(alignment));
        const off_t start = position - static_cast<off_t>(skip);
        const auto left = static_cast<std::size_t>(std::max<std::int64_t>(size - start, 1));
        const std::size_t request = std::min(chunkSize_, direct ? roundedUp(left) : left);
        const ssize_t count = ::pread(fd, buffer, request, start);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (direct && errno == EINVAL) {
                // The file system took O_DIRECT at open but not this read's shape.
                if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_DIRECT) != 0) {
                    throw FileSystemError::fromErrno(file);
                }
                flushAndDropCache(fd, file);
                direct = false;
                continue;
            }
            throw FileSystemError::fromErrno(file);
        }
        const auto read = static_cast<std::size_t>(count);
        if (read <= skip) {
            return;
        }
        hasher.update(buffer + skip, read - skip);
        position = start + count;
        if (position >= size && read < request) {
            return; // the end, as the read itself tells it
        }
        if (position >= size) {
            // The end as the size told it; a file that grew reads on.
            size = sizeOf(fd, file);
            if (position >= size) {
                return;
            }
        }
    }
}

} // namespace DITKit
