#pragma once

#include "DITKit/Hashing/StreamingHasher.h"

#include <cstddef>
#include <filesystem>
#include <memory>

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

    /// Feeds every byte of `file` to `hasher`. Returns false when the file
    /// cannot be opened; throws FileSystemError when flushing or reading it fails.
    bool hash(const std::filesystem::path& file, StreamingHasher& hasher);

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
