#pragma once

#include "DITKit/Models/CameraFormat.h"
#include "DITKit/Models/MediaFile.h"
#include "DITKit/Offload/OffloadRequest.h"
#include "DITKit/Support/DateText.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace DITKit {

/// One written copy of one file, as read back.
struct DestinationResult {
    /// The destination folder exactly as the request names it (not the reel folder).
    std::filesystem::path destination;
    /// The copy: destination / reel name / relative path.
    std::filesystem::path writtenURL;
    /// The digest of the copy as read back; absent when reading it back failed.
    std::optional<std::string> readBackHash;
    /// `readBackHash` is present and equals the source digest as text.
    bool matches = false;
    /// Why the read-back failed; absent when it succeeded.
    std::optional<std::string> error;

    friend bool operator==(const DestinationResult&, const DestinationResult&) = default;
};

/// The outcome of one file: its source digest and one result per destination.
struct FileVerification {
    MediaFile file;
    /// Computed while the source was read for copying.
    std::string sourceHash;
    /// One per destination of the request, in request order.
    std::vector<DestinationResult> destinations;

    /// At least one destination, and every one matches.
    bool verified() const {
        return !destinations.empty() &&
               std::all_of(destinations.begin(), destinations.end(),
                           [](const DestinationResult& result) { return result.matches; });
    }

    friend bool operator==(const FileVerification&, const FileVerification&) = default;
};

/// The outcome of one offload.
struct OffloadResult {
    OffloadRequest request;
    CameraFormat cameraFormat = CameraFormat::generic;
    /// In scan order, one per scanned file.
    std::vector<FileVerification> files;
    Timestamp startedAt;
    Timestamp finishedAt;
    /// Folders of the card the scan could not open: nothing in them was
    /// copied, so the card still holds footage that no backup has.
    std::vector<std::string> unreadableFolders;

    /// The files that are not verified, in order.
    std::vector<FileVerification> failures() const {
        std::vector<FileVerification> failed;
        std::copy_if(files.begin(), files.end(), std::back_inserter(failed),
                     [](const FileVerification& file) { return !file.verified(); });
        return failed;
    }

    /// At least one file, and every one verified.
    bool allVerified() const {
        return !files.empty() &&
               std::all_of(files.begin(), files.end(),
                           [](const FileVerification& file) { return file.verified(); });
    }

    std::int64_t totalBytes() const {
        std::int64_t total = 0;
        for (const auto& file : files) {
            total += file.file.size;
        }
        return total;
    }

    friend bool operator==(const OffloadResult&, const OffloadResult&) = default;
};

} // namespace DITKit
