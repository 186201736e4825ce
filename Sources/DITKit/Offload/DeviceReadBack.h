#pragma once

#include "DITKit/Hashing/StreamingHasher.h"

#include <cstddef>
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

    /// Reads in chunks of `chunkSize` rounded up to the direct-I/O alignment,
    /// into one aligned buffer reused for every file.
    explicit DeviceReadBack(std::size_t chunkSize, Method method = Method::automatic);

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

    std::size_t chunkSize_;
    Method method_;
    std::unique_ptr<unsigned char[], FreeAligned> buffer_;
};

} // namespace DITKit
