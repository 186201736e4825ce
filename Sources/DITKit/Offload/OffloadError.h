#pragma once

#include "DITKit/Support/TypedError.h"

#include <filesystem>
#include <string>

namespace DITKit {

enum class OffloadErrorCase {
    sourceNotFound,
    destinationNotWritable,
    readFailed,
    writeFailed,
    noDestinations,
    cancelled,
    invalidReelName,
    reelAlreadyOffloaded,
    duplicateDestination,
    cardHoldsHashList,
    driveGone,
    nameCollision,
    changedWhileCopied,
    flushFailed
};

/// The offload's errors. Each case carries its user-facing text as what().
class OffloadError : public TypedError<OffloadErrorCase> {
public:
    /// "Source not found or not a directory: <path>"
    static OffloadError sourceNotFound(const std::filesystem::path& folder);
    /// "Destination is not writable: <path>"
    static OffloadError destinationNotWritable(const std::filesystem::path& folder);
    /// "Failed reading <name>: <underlying>"
    static OffloadError readFailed(const std::string& fileName, const std::string& underlying);
    /// "Failed writing to <path>: <underlying>"
    static OffloadError writeFailed(const std::filesystem::path& file,
                                    const std::string& underlying);
    /// "At least one destination is required."
    static OffloadError noDestinations();
    /// "Offload cancelled."
    static OffloadError cancelled();
    /// A reel name that cannot name folders inside a destination: empty,
    /// absolute, with an empty, "." or ".." component, or holding a NUL.
    static OffloadError invalidReelName(const std::string& reelName);
    /// A destination's reel folder already holds this reel's hash list, the
    /// mark of a finished offload, which is never overwritten.
    static OffloadError reelAlreadyOffloaded(const std::filesystem::path& destination,
                                             const std::string& reelName);
    /// Two destinations whose reel folders are one folder would count one
    /// copy as two verified copies.
    static OffloadError duplicateDestination(const std::filesystem::path& destination);

    /// The card holds, at its top, a file of the hash list's name: its copy
    /// would be replaced by the offload's own list in every destination.
    static OffloadError cardHoldsHashList(const std::string& fileName);

    // The errors below are not thrown: they are recorded for one destination
    // or one copy, and the run goes on with the others.

    /// The destination's drive left during the run (unmounted or
    /// disconnected): what is written there by name would land elsewhere.
    static OffloadError driveGone(const std::filesystem::path& destination);
    /// A copy path that leads to a copy this run already wrote: replacing
    /// it would destroy that verified copy.
    static OffloadError nameCollision(const std::filesystem::path& copy,
                                      const std::string& writtenRelativePath);
    /// The source file's bytes, size or modification time changed between
    /// the scan and the end of its copy.
    static OffloadError changedWhileCopied(const std::string& relativePath);
    /// The destination's drive did not take what was written to it when it
    /// was flushed before its hash list (EIO, the drive gone).
    static OffloadError flushFailed(const std::filesystem::path& destination,
                                    const std::string& underlying);

private:
    using TypedError::TypedError;
};

} // namespace DITKit
