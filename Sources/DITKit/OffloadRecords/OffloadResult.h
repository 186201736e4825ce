#pragma once

#include "DITKit/Hashing/Digest.h"
#include "DITKit/Models/CameraFormat.h"
#include "DITKit/Models/MediaFile.h"
#include "DITKit/OffloadRecords/OffloadRequest.h"
#include "DITKit/Support/DateText.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace DITKit {

/// One written copy of one file, as read back. An offload keeps one per
/// file and destination, so it holds neither the destination nor the
/// copy's path: both follow from the request (`OffloadResult::copyPath`),
/// and written into every record they were most of a run's memory.
struct DestinationResult {
    /// The digest of the copy as read back; absent when reading it back failed.
    std::optional<Digest> readBack;
    /// `readBack` is present and equals the source digest.
    bool matches = false;
    /// The read-back reached the drive itself. False when it could only go
    /// through a cache in front of the drive (a FUSE file system whose block
    /// cache could not be emptied): the digest then proves only what memory
    /// holds, and the copy does not count as verified on the drive.
    bool readFromDevice = true;
    /// Why the read-back failed, or why no copy was made; absent when the
    /// read-back succeeded.
    std::optional<std::string> error;

    /// A copy read back as `copy`, against the card's `source` digest.
    static DestinationResult readBackAs(const Digest& copy, const Digest& source,
                                        bool fromDevice = true) {
        return DestinationResult{copy, copy == source, fromDevice, std::nullopt};
    }
    /// A copy that could not be made or read back, and why.
    static DestinationResult failed(std::string why) {
        return DestinationResult{std::nullopt, false, true, std::move(why)};
    }

    /// `readBack` as lower-case hexadecimal text.
    std::optional<std::string> readBackHash() const {
        return readBack ? std::optional<std::string>(readBack->hex()) : std::nullopt;
    }

    friend bool operator==(const DestinationResult&, const DestinationResult&) = default;
};

/// The outcome of one file: its source digest and one result per destination.
struct FileVerification {
    MediaFile file;
    /// Computed while the source was read for copying.
    Digest sourceDigest;
    /// One per destination of the request, in request order.
    std::vector<DestinationResult> destinations;

    /// `sourceDigest` as lower-case hexadecimal text.
    std::string sourceHash() const { return sourceDigest.hex(); }

    /// At least one destination, and every one matches.
    bool verified() const {
        return !destinations.empty() &&
               std::all_of(destinations.begin(), destinations.end(),
                           [](const DestinationResult& result) { return result.matches; });
    }

    /// Verified, and every copy was read back from its drive, not only
    /// from a cache in front of it.
    bool verifiedFromDrives() const {
        return verified() &&
               std::all_of(destinations.begin(), destinations.end(),
                           [](const DestinationResult& result) { return result.readFromDevice; });
    }

    friend bool operator==(const FileVerification&, const FileVerification&) = default;
};

/// What one destination holds at the end of a run, beyond its copies.
struct DestinationOutcome {
    DestinationOutcome() = default;
    DestinationOutcome(std::filesystem::path destination_,
                       std::optional<std::filesystem::path> hashList_,
                       std::optional<std::string> problem_)
        : destination(std::move(destination_)), hashList(std::move(hashList_)),
          problem(std::move(problem_)) {}

    /// The destination folder exactly as the request names it.
    std::filesystem::path destination;
    /// The hash list written into its reel folder; absent when it could not be.
    std::optional<std::filesystem::path> hashList;
    /// Why the destination is not a complete backup on its drive (its drive
    /// left, its hash list or its folders could not be written and flushed),
    /// as a sentence that names it; absent when nothing went wrong there.
    std::optional<std::string> problem;
    /// The files in its reel folder that are not on this card (the hash list
    /// aside), left there by an earlier offload of another card under this
    /// reel name: how many, and the first few of them by relative path.
    std::size_t filesNotOnCard = 0;
    std::vector<std::string> firstFilesNotOnCard;

    friend bool operator==(const DestinationOutcome&, const DestinationOutcome&) = default;
};

/// Whether one destination's copies count as a backup of the card.
struct DestinationVerdict {
    /// The destination folder exactly as the request names it.
    std::filesystem::path destination;
    /// Why its copies do not count, as a sentence that names it; absent when
    /// it holds a complete backup: a copy of every file verified from the
    /// drive, and the hash list.
    std::optional<std::string> whyNot;

    bool counts() const noexcept { return !whyNot; }

    friend bool operator==(const DestinationVerdict&, const DestinationVerdict&) = default;
};

/// Whether the card is backed up: the one answer that the report, the result
/// page and the erase gate all give.
struct OffloadVerdict {
    std::size_t fileCount = 0;
    /// Files not verified on every destination.
    std::size_t failedFiles = 0;
    /// Card folders the scan passed over: nothing in them was copied.
    std::size_t unreadableFolders = 0;
    /// One per destination of the request, in request order.
    std::vector<DestinationVerdict> destinations;

    /// The destinations, in request order, that hold a complete backup.
    std::vector<std::filesystem::path> completeDestinations() const;
    /// Why each other destination is not a complete backup: one sentence
    /// each, in request order.
    std::vector<std::string> destinationProblems() const;
    /// How many destinations hold a complete backup.
    std::size_t countingDestinations() const;

    /// At least one file, every one verified on every destination, nothing
    /// passed over, and every destination a complete backup.
    bool verified() const noexcept {
        return fileCount > 0 && failedFiles == 0 && unreadableFolders == 0 &&
               std::all_of(destinations.begin(), destinations.end(),
                           [](const DestinationVerdict& each) { return each.counts(); });
    }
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
    /// One per destination of the request, in request order.
    std::vector<DestinationOutcome> destinationOutcomes;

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

    /// Whether the card is backed up, and on which destinations.
    OffloadVerdict verdict() const;

    /// Per destination whose reel folder holds files that are not on this
    /// card, in request order, the sentence that says so and names the
    /// first few. They do not make the card less backed up, but the reel
    /// folder is not this card alone.
    std::vector<std::string> reelFolderNotes() const;

    /// Why the copies of `file` do not all count: the error of each copy
    /// that failed (or that it differs from the card), and each copy read
    /// back only through a cache, naming the destination where the request
    /// has several; the same words for every destination are said once.
    /// Empty when every copy was verified from its drive.
    std::string problemOf(const FileVerification& file) const;

    /// Where the copy of `file` on destination `destination` (its index in
    /// the request) was written: destination / reel name / relative path.
    std::filesystem::path copyPath(const FileVerification& file, std::size_t destination) const {
        return request.destinations.at(destination) / request.reelName / file.file.relativePath;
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
