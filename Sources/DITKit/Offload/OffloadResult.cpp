/*
 * Turns the record of a finished offload into what the user is told. verdict() sorts the request's
 * destinations into complete ones and ones with a problem, joining two sources: the
 * per-destination outcomes, found by path, and each file's results, found by the destination's
 * index in the request. reelFolderNotes() reports files in a reel folder that the card does not
 * hold, and has no effect on the verdict.
 */
#include "DITKit/Offload/OffloadResult.h"

#include "DITKit/Support/PathText.h"
#include "DITKit/Support/TextJoin.h"

namespace DITKit {
namespace {

// Matches by path, so an outcome must carry the destination as the request spells it. The pointer
// leads into `result` and is valid only as long as its outcomes are unchanged; null means no
// outcome was recorded.
const DestinationOutcome* outcomeOf(const OffloadResult& result,
                                    const std::filesystem::path& destination) {
    for (const auto& outcome : result.destinationOutcomes) {
        if (outcome.destination == destination) {
            return &outcome;
        }
    }
    return nullptr;
}

/// The copy of `file` on destination `index` matches and was read from the drive.
bool verifiedOnDrive(const FileVerification& file, std::size_t index) {
    // A file with fewer results than destinations counts as not verified here, which keeps the
    // destination from being called complete.
    return index < file.destinations.size() && file.destinations[index].matches &&
           file.destinations[index].readFromDevice;
}

// Only matching copies count: a mismatch read through the cache is a failed file, not a cache
// problem.
bool readThroughCache(const FileVerification& file, std::size_t index) {
    return index < file.destinations.size() && file.destinations[index].matches &&
           !file.destinations[index].readFromDevice;
}

} // namespace

OffloadVerdict OffloadResult::verdict() const {
    OffloadVerdict verdict;
    verdict.fileCount = files.size();
    // Counts files, not copies: a file that fails on two destinations adds one.
    verdict.failedFiles = static_cast<std::size_t>(std::count_if(
        files.begin(), files.end(), [](const FileVerification& file) { return !file.verified(); }));
    verdict.unreadableFolders = unreadableFolders.size();
    for (std::size_t index = 0; index < request.destinations.size(); ++index) {
        const auto& destination = request.destinations[index];
        const auto* outcome = outcomeOf(*this, destination);
        // A result that does not say where the hash list went has none.
        if (outcome == nullptr || outcome->problem || !outcome->hashList) {
            // A recorded problem takes precedence over the general sentence about the missing
            // list.
            verdict.destinationProblems.push_back(outcome != nullptr && outcome->problem
                                                      ? *outcome->problem
                                                      : "No hash list was written to " +
                                                            plainPathText(destination) + ".");
            // Leaving the loop body here gives a destination one problem at most and keeps it out
            // of the complete ones.
            continue;
        }
        // One such copy is enough: 99 files read from the drive and one through the cache still
        // put the whole destination among the problems.
        if (std::any_of(files.begin(), files.end(), [&](const FileVerification& file) {
                return readThroughCache(file, index);
            })) {
            verdict.destinationProblems.push_back(
                "The copies on " + plainPathText(destination) +
                " were read back through the file system's cache, not from the drive "
                "(emptying that cache needs root): they do not count as verified.");
            continue;
        }
        // A destination with a mismatched copy fails this test and lands in neither list;
        // failedFiles is what tells of it. With no files the test holds, and fileCount is then 0.
        if (std::all_of(files.begin(), files.end(), [&](const FileVerification& file) {
                return verifiedOnDrive(file, index);
            })) {
            verdict.completeDestinations.push_back(destination);
        }
    }
    return verdict;
}

std::vector<std::string> OffloadResult::reelFolderNotes() const {
    std::vector<std::string> notes;
    for (const auto& outcome : destinationOutcomes) {
        if (outcome.filesNotOnCard == 0) {
            continue;
        }
        std::string note = "The reel folder on " + plainPathText(outcome.destination) + " holds " +
                           std::to_string(outcome.filesNotOnCard) +
                           (outcome.filesNotOnCard == 1 ? " file that is" : " files that are") +
                           " not on this card: " + joined(outcome.firstFilesNotOnCard, ", ");
        // The outcome may name fewer files than it counts: 5 counted and 3 named ends in "and 2
        // more". The comparison also keeps the unsigned subtraction from wrapping.
        const auto named = outcome.firstFilesNotOnCard.size();
        if (outcome.filesNotOnCard > named) {
            note += " and " + std::to_string(outcome.filesNotOnCard - named) + " more";
        }
        notes.push_back(note + ".");
    }
    return notes;
}

} // namespace DITKit
