#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace DITKit {

/// One top-level box header of a QuickTime / ISO base media file.
struct TopLevelBox {
    /// The four-character code.
    std::string type;
    /// File offset of the header.
    std::int64_t offset = 0;
    /// 8, or 16 with a 64-bit size.
    std::int64_t headerSize = 8;
    /// Payload bytes the header declares, which may run past the end of the
    /// file; for a box that runs to the end, the bytes from its payload to the end.
    std::int64_t declaredPayload = 0;
    /// The size field was 0.
    bool extendsToEOF = false;

    std::int64_t payloadOffset() const noexcept { return offset + headerSize; }

    friend bool operator==(const TopLevelBox&, const TopLevelBox&) = default;
};

/// Walks the top-level boxes of a movie file by their headers alone.
class MP4Scan {
public:
    struct TopLevel {
        std::vector<TopLevelBox> boxes;
        std::int64_t fileSize = 0;
    };

    /// The boxes in file order, as far as their headers make sense; a
    /// malformed header ends the walk without an error. Throws
    /// RecoveryError::notFound when the file cannot be opened, and
    /// FileSystemError when a read fails.
    static TopLevel topLevel(const std::filesystem::path& file);

    MP4Scan() = delete;
};

} // namespace DITKit
