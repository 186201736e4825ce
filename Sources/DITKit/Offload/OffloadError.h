#pragma once

#include "DITKit/Support/TypedError.h"

#include <filesystem>
#include <string>
#include <vector>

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
    flushFailed,
    destinationOnCard,
    reelInUse,
    hashListNamesAlike
};

/// The offload's errors. Each case carries its user-facing text as what().
class OffloadError : public TypedError<OffloadErrorCase> {
public:
    static OffloadError sourceNotFound(const std::filesystem::path& folder);
    static OffloadError destinationNotWritable(const std::filesystem::path& folder);
    static OffloadError readFailed(const std::string& fileName, const std::string& underlying);
    static OffloadError writeFailed(const std::filesystem::path& file,
                                    const std::string& underlying);
    static OffloadError noDestinations();
    static OffloadError cancelled();
    /// A reel name that cannot name folders inside a destination: empty,
    /// absolute, with an empty, "." or ".." component, or holding a NUL.
    static OffloadError invalidReelName(const std::string& reelName);
    /// A destination's reel folder already holds this reel's hash list, the
    /// mark of a finished offload, which is never overwritten.
    static OffloadError reelAlreadyOffloaded(const std::filesystem::path& destination,
                                             const std::string& reelName);
    /// A destination whose reel folder, or a folder below it, lies on the
    /// card: its copies would replace the card's own files.
    static OffloadError destinationOnCard(const std::filesystem::path& destination);
    /// Another run (of this process or another) is writing into the reel
    /// folder: two runs there would replace each other's copies.
    static OffloadError reelInUse(const std::filesystem::path& reelFolder);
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
    /// Card files whose names the hash list would write alike (a name XML
    /// cannot carry, in percent form, reads like another's): the list on the
    /// destination leaves them out, as it could not tell them apart.
    static OffloadError hashListNamesAlike(const std::filesystem::path& destination,
                                           const std::vector<std::string>& writtenNames,
                                           std::size_t files);
    /// The destination's drive did not take what was written to it when it
    /// was flushed before its hash list (EIO, the drive gone).
    static OffloadError flushFailed(const std::filesystem::path& destination,
                                    const std::string& underlying);

private:
    using TypedError::TypedError;
};

} // namespace DITKit
