#pragma once

#include "DITKit/Support/FileTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace DITKit {

/// One regular file of a camera card.
struct MediaFile {
    /// Relative to the card root, components separated by "/", no leading "/".
    std::string relativePath;
    /// Bytes, as the file system reports them.
    std::int64_t size = 0;
    /// The content modification time; absent when the file system reports none.
    std::optional<FileTime> modificationDate;

    /// The last "/"-separated component of `relativePath`.
    std::string filename() const {
        const auto slash = relativePath.rfind('/');
        return slash == std::string::npos ? relativePath : relativePath.substr(slash + 1);
    }

    friend bool operator==(const MediaFile&, const MediaFile&) = default;
};

} // namespace DITKit
