#pragma once

#include "DITKit/Hashing/StreamingHasher.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace DITKit {

/// Reads a written copy back as its storage device holds it, not as the page
/// cache remembers it: a verification that read the cache would only prove
/// that memory still holds the bytes just written.
class DeviceReadBack {
public:
    enum class Method {
        /// Direct I/O (O_DIRECT); where the file system refuses it, flushAndDrop.
        automatic,
        /// fdatasync, then drop the file's cached pages, then plain reads:
        /// dropping alone keeps dirty pages, which would then be what is read.
        flushAndDrop
    };

    /// Reads in chunks of at most `chunkSize` rounded up to the direct-I/O
    /// alignment, each sized to what is left of the file, into aligned
    /// buffers reused for every file. Direct reads keep two chunks in flight,
    /// so the drive always has the next one to read while one is hashed.
    explicit DeviceReadBack(std::size_t chunkSize, Method method = Method::automatic);
    ~DeviceReadBack();
    DeviceReadBack(const DeviceReadBack&) = delete;
    DeviceReadBack& operator=(const DeviceReadBack&) = delete;

    enum class Outcome {
        read,
        couldNotOpen,
        /// The file opened lies on another device than the one required.
        elsewhere
    };

    /// Feeds every byte of `file` to `hasher`; with `requiredDevice`, only
    /// when the file opened lies on that device (a path can lead elsewhere
    /// once a drive is unmounted). Throws FileSystemError when flushing or
    /// reading it fails.
    Outcome hash(const std::filesystem::path& file, StreamingHasher& hasher,
                 std::optional<dev_t> requiredDevice = std::nullopt);

    std::size_t chunkSize() const noexcept { return chunkSize_; }

private:
    struct FreeAligned {
        void operator()(unsigned char* bytes) const noexcept;
    };

    /// Hashes the file from its start with direct reads kept in flight, as
    /// far as they go; returns the bytes hashed. The caller reads on from
    /// there when the file is not done (a short read, a refused read).
    std::int64_t readAhead(int fd, std::int64_t size, StreamingHasher& hasher);
    /// Hashes from `position` to the end with one read at a time.
    void readOn(int fd, bool direct, std::int64_t position, const std::filesystem::path& file,
                StreamingHasher& hasher);

    static constexpr std::size_t readsInFlight = 2;

    std::size_t chunkSize_;
    Method method_;
    std::unique_ptr<unsigned char[], FreeAligned> buffer_;
    /// The kernel's asynchronous I/O context; 0 when there is none.
    unsigned long context_ = 0;
};

} // namespace DITKit
