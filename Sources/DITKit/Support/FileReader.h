#pragma once

#include "DITKit/Support/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace DITKit {

/// A file opened for reading at 64-bit offsets with pread: there is no shared
/// file position, so several walkers (or threads) can read one file at once.
/// Reads past the end come back short or empty, never as an error; what the
/// bytes mean is the caller's (ByteView reads integers out of them).
class FileReader {
public:
    /// Throws FileSystemError when the file cannot be opened or measured.
    static FileReader open(const std::filesystem::path& path);

    const std::filesystem::path& path() const noexcept { return path_; }

    /// The size when the file was opened; for a device (a card read whole),
    /// the size of the device.
    std::int64_t size() const noexcept { return size_; }

    /// Up to `count` bytes from `offset`: fewer at the end of the file (as it
    /// was when opened), none at or after it or at a negative offset. Throws
    /// FileSystemError when a read fails.
    std::string read(std::int64_t offset, std::size_t count) const;

    /// The same into the caller's buffer (a buffer reused for every block of
    /// a long scan); returns how many bytes were read.
    std::size_t read(std::int64_t offset, char* into, std::size_t count) const;

private:
    FileReader(std::filesystem::path path, FileDescriptor fd, std::int64_t size)
        : path_(std::move(path)), fd_(std::move(fd)), size_(size) {}

    std::filesystem::path path_;
    FileDescriptor fd_;
    std::int64_t size_;
};

/// The whole content of a file. Throws FileSystemError.
std::string readWholeFile(const std::filesystem::path& path);

/// The whole content of a file, or absent when it cannot be read (a tool's
/// log that counts as empty when it is gone).
std::optional<std::string> readWholeFileIfPossible(const std::filesystem::path& path);

} // namespace DITKit
