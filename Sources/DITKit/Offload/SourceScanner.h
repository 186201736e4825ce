#pragma once

#include "DITKit/Models/CameraFormat.h"
#include "DITKit/Models/CardSystemEntries.h"
#include "DITKit/Models/MediaFile.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace DITKit {

/// Lists the regular files of a card folder and recognises its camera family.
class SourceScanner {
public:
    struct ScanResult {
        /// The folder passed to `scan`, unchanged.
        std::filesystem::path root;
        /// Sorted by relativePath in code-point order after canonical composition.
        std::vector<MediaFile> files;
        CameraFormat cameraFormat = CameraFormat::generic;
        /// Folders inside the card that could not be opened and were passed
        /// over (relative paths, in walk order): their files are not listed.
        std::vector<std::string> unreadableFolders;

        std::int64_t fileCount() const noexcept { return static_cast<std::int64_t>(files.size()); }
        std::int64_t totalBytes() const noexcept;

        friend bool operator==(const ScanResult&, const ScanResult&) = default;
    };

    /// The card's system entries, which the scan skips (`cardSystemEntryNames`).
    static const std::set<std::string>& ignoredNames() { return cardSystemEntryNames(); }

    /// Walks `root` without following symbolic links, hidden entries
    /// included. A folder inside the card that cannot be opened is passed
    /// over and named in `unreadableFolders`. Throws OffloadError::sourceNotFound when `root` is
    /// missing, is not a folder or cannot be opened, and FileSystemError when an entry's properties
    /// (or a folder's listing) cannot be read.
    ScanResult scan(const std::filesystem::path& root) const;
};

} // namespace DITKit
