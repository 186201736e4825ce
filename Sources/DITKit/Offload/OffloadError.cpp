/*
 * Builds the offload's errors: each factory pairs one case with a finished text for the user. The
 * functions only return the error, so throwing it, or keeping its what() as text, is up to the
 * caller. They check nothing themselves and put in what they are handed, so the sentence is true
 * only if the caller has established the condition. Paths go through plainPathText, while file
 * names and system messages are inserted as given.
 */
#include "DITKit/Offload/OffloadError.h"

#include "DITKit/Support/PathText.h"
#include "DITKit/Support/TextJoin.h"

namespace DITKit {

// Paths appear as plain file-system paths: no scheme, no escapes, no trailing "/".
namespace {

/// The reel name as the user can read it: a NUL would end the text early.
std::string shownName(const std::string& reelName) {
    // Only the NUL byte is replaced, so multi-byte UTF-8 characters pass through whole. A name of
    // "A", NUL, "B" comes out as three visible characters instead of ending the what() text after
    // the "A".
    std::string shown;
    for (char character : reelName) {
        if (character == '\0') {
            shown += "\u2400"; // SYMBOL FOR NULL
        } else {
            shown += character;
        }
    }
    return shown;
}

} // namespace

OffloadError OffloadError::sourceNotFound(const std::filesystem::path& folder) {
    return OffloadError(Case::sourceNotFound,
                        "Source not found or not a directory: " + plainPathText(folder));
}

OffloadError OffloadError::destinationNotWritable(const std::filesystem::path& folder) {
    return OffloadError(Case::destinationNotWritable,
                        "Destination is not writable: " + plainPathText(folder));
}

// Takes a bare name, which goes in unchanged: a copy that cannot be opened for its read-back gives
// "Failed reading A001.mov: could not open".
OffloadError OffloadError::readFailed(const std::string& fileName, const std::string& underlying) {
    return OffloadError(Case::readFailed, "Failed reading " + fileName + ": " + underlying);
}

// Takes the full path, unlike readFailed: the same file name exists on each destination, and only
// the path tells which copy failed.
OffloadError OffloadError::writeFailed(const std::filesystem::path& file,
                                       const std::string& underlying) {
    return OffloadError(Case::writeFailed,
                        "Failed writing to " + plainPathText(file) + ": " + underlying);
}

OffloadError OffloadError::noDestinations() {
    return OffloadError(Case::noDestinations, "At least one destination is required.");
}

OffloadError OffloadError::cancelled() {
    return OffloadError(Case::cancelled, "Offload cancelled.");
}

// The quotes keep an empty name visible, as "". This is the one text that sends the reel name
// through shownName, because a refused name may hold a NUL.
OffloadError OffloadError::invalidReelName(const std::string& reelName) {
    return OffloadError(Case::invalidReelName,
                        "Invalid reel name \"" + shownName(reelName) +
                            "\": use one or more folder names joined by \"/\", none of them "
                            "empty, \".\" or \"..\".");
}

// Names the destination as the request gives it, not the reel folder inside it.
// prepareDestinations can raise this before any folder is made and again after the claims, so the
// text must fit both moments.
OffloadError OffloadError::reelAlreadyOffloaded(const std::filesystem::path& destination,
                                                const std::string& reelName) {
    return OffloadError(Case::reelAlreadyOffloaded,
                        "Reel " + reelName + " was already offloaded to " +
                            plainPathText(destination) +
                            ": remove its reel folder there or choose another reel name.");
}

OffloadError OffloadError::destinationOnCard(const std::filesystem::path& destination) {
    return OffloadError(Case::destinationOnCard,
                        "Destination " + plainPathText(destination) +
                            " is on the card being offloaded: pick a backup drive.");
}

OffloadError OffloadError::reelInUse(const std::filesystem::path& reelFolder) {
    return OffloadError(Case::reelInUse,
                        "An offload into " + plainPathText(reelFolder) + " is already running.");
}

// Names one folder of the pair. prepareDestinations passes the later one in request order: if
// destinations 0 and 2 are one folder, the text shows destination 2.
OffloadError OffloadError::duplicateDestination(const std::filesystem::path& destination) {
    return OffloadError(Case::duplicateDestination,
                        "Destination is the same folder as another destination: " +
                            plainPathText(destination));
}

// The name passed in is the card file's own spelling, which may differ in letter case from the
// hash list's name, so the user can find the file on the card.
OffloadError OffloadError::cardHoldsHashList(const std::string& fileName) {
    return OffloadError(Case::cardHoldsHashList,
                        "The card holds a file named " + fileName +
                            " at its top, and the offload's hash list of that name would "
                            "replace its copy: choose another reel name.");
}

// The read-back throws this and catches it again in the same function, so there it survives only
// as the text of a failed result.
OffloadError OffloadError::driveGone(const std::filesystem::path& destination) {
    return OffloadError(Case::driveGone, "The drive of " + plainPathText(destination) +
                                             " is gone: it was unmounted or disconnected "
                                             "during the offload.");
}

// The first argument is the path that was refused, the second the earlier file whose copy stands
// there. With CLIP.MOV written first, clip.mov on a drive that ignores letter case is the one
// reported as not copied.
OffloadError OffloadError::nameCollision(const std::filesystem::path& copy,
                                         const std::string& writtenRelativePath) {
    return OffloadError(Case::nameCollision,
                        "Not copied: " + plainPathText(copy) + " is the copy of " +
                            writtenRelativePath +
                            " that this offload already wrote (the drive does not tell "
                            "upper-case and lower-case names apart, or one destination lies "
                            "inside another).");
}

OffloadError OffloadError::changedWhileCopied(const std::string& relativePath) {
    return OffloadError(Case::changedWhileCopied,
                        relativePath + " changed while being copied: offload the card again.");
}

// The number of files is passed apart from the names, as several files can share one written name.
// The plural is fixed because names can only be alike between at least two files.
OffloadError OffloadError::hashListNamesAlike(const std::filesystem::path& destination,
                                              const std::vector<std::string>& writtenNames,
                                              std::size_t files) {
    return OffloadError(Case::hashListNamesAlike,
                        "The hash list on " + plainPathText(destination) + " leaves out " +
                            std::to_string(files) + " files whose names it would write alike (" +
                            joined(writtenNames, ", ") +
                            "): it could not tell them apart, so check their copies by hand.");
}

// The text states that the copies do not count and that there is no hash list, so it fits only a
// destination whose list is withheld after the failed flush.
OffloadError OffloadError::flushFailed(const std::filesystem::path& destination,
                                       const std::string& underlying) {
    return OffloadError(Case::flushFailed,
                        "The drive of " + plainPathText(destination) +
                            " did not take the copies when they were flushed to it (" + underlying +
                            "): they do not count, and it has no hash list.");
}

} // namespace DITKit
