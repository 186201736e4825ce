#pragma once

#include <filesystem>
#include <set>
#include <sys/types.h>
#include <utility>

namespace DITKit {

/// Keeps an offload from writing into the card it copies. A reel folder that
/// is the card folder or lies inside it (directly or through a symbolic link)
/// makes copy paths land on the card's own files, and replacing what stands
/// at a copy path would then destroy the footage the copy is meant to save.
/// Folders are compared by device and inode, so links and bind mounts cannot
/// hide the card.
class SourceGuard {
public:
    /// Throws FileSystemError when the card folder cannot be examined.
    explicit SourceGuard(const std::filesystem::path& source);

    /// True when `path`, or else the nearest folder above it that exists, is
    /// the card folder or lies inside it. Folders found outside are
    /// remembered, so asking for every copy of a card stays cheap.
    bool encloses(const std::filesystem::path& path);

    /// True when both paths exist and name one file (through links too).
    static bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

private:
    using Identity = std::pair<dev_t, ino_t>;

    Identity source_;
    std::set<Identity> outside_;
};

} // namespace DITKit
