#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace DITKit {

class FileReader;

/// The payload of a media-data box, seen either in memory or as a region of
/// an open file, so the indexer reads a damaged clip through pread and its
/// tests and fuzz targets hand it plain bytes.
class MdatBytes {
public:
    explicit MdatBytes(std::string_view bytes) noexcept
        : bytes_(bytes), size_(std::int64_t(bytes.size())) {}
    /// `length` bytes of `file` from `start`; the caller bounds them by the file's size.
    MdatBytes(const FileReader& file, std::int64_t start, std::int64_t length) noexcept
        : file_(&file), start_(start), size_(length) {}

    std::int64_t size() const noexcept { return size_; }

    /// Fills `into` with up to `count` bytes from `offset`, as far as the
    /// payload goes; returns the count read. A file read error is thrown as
    /// FileSystemError.
    std::size_t read(std::int64_t offset, char* into, std::size_t count) const;

private:
    const FileReader* file_ = nullptr;
    std::int64_t start_ = 0;
    std::string_view bytes_;
    std::int64_t size_;
};

} // namespace DITKit
