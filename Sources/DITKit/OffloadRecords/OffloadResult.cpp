/*
 * Turns the recorded results of an offload into a judgement per destination and into sentences for
 * the reader. `verdict` asks `whyNotABackup` about each requested destination, and the
 * OffloadVerdict methods then filter or count those answers. `problemOf` works the other way
 * round, explaining one file across its destinations. Both rely on a file's `destinations` having
 * the same order as the request's, since an index is all that links them.
 */
#include "DITKit/OffloadRecords/OffloadResult.h"

#include "DITKit/Support/PathText.h"
#include "DITKit/Support/TextJoin.h"

namespace DITKit {
namespace {

// Compares the paths as written, without resolving links, and returns the first match. The pointer
// leads into `result` and is valid only as long as its outcomes stay unchanged.
const DestinationOutcome* outcomeOf(const OffloadResult& result,
                                    const std::filesystem::path& destination) {
    for (const auto& outcome : result.destinationOutcomes) {
        if (outcome.destination == destination) {
            return &outcome;
        }
    }
    return nullptr;
}

// Only a matching copy counts here; one that differs is already a failure, whatever it was read
// from.
bool readThroughCache(const FileVerification& file, std::size_t index) {
    return index < file.destinations.size() && file.destinations[index].matches &&
           !file.destinations[index].readFromDevice;
}

const std::string cacheOnly =
    "The copy was read back only through the file system's cache, not from the drive.";

/// Why destination `index` holds no complete backup of the card; absent
/// when it does.
std::optional<std::string> whyNotABackup(const OffloadResult& result, std::size_t index) {
    const auto& destination = result.request.destinations[index];
    const auto* outcome = outcomeOf(result, destination);
    // A result that does not say where the hash list went has none.
    if (outcome == nullptr || outcome->problem || !outcome->hashList) {
        return outcome != nullptr && outcome->problem
                   ? *outcome->problem
                   : "No hash list was written to " + plainPathText(destination) + ".";
    }
    const auto& files = result.files;
    const auto failed =
        std::count_if(files.begin(), files.end(), [&](const FileVerification& file) {
            // A file with no result for this destination counts as failed, so a list of results
            // that is too short cannot pass as a complete backup.
            return index >= file.destinations.size() || !file.destinations[index].matches;
        });
    if (failed > 0) {
        return std::to_string(failed) + " of " + std::to_string(files.size()) + " copies on " +
               plainPathText(destination) + " failed verification.";
    }
    // One such copy is enough to disqualify the destination, even if every other one was read from
    // the drive.
    if (std::any_of(files.begin(), files.end(),
                    [&](const FileVerification& file) { return readThroughCache(file, index); })) {
        return "The copies on " + plainPathText(destination) +
               " were read back through the file system's cache, not from the drive "
               "(emptying that cache needs root): they do not count as verified.";
    }
    return std::nullopt;
}

} // namespace

// Files and destinations are judged separately: `failedFiles` counts each unverified file once,
// however many of its copies failed, while every requested destination gets an entry in request
// order, with or without a reason.
OffloadVerdict OffloadResult::verdict() const {
    OffloadVerdict verdict;
    verdict.fileCount = files.size();
    verdict.failedFiles = static_cast<std::size_t>(std::count_if(
        files.begin(), files.end(), [](const FileVerification& file) { return !file.verified(); }));
    verdict.unreadableFolders = unreadableFolders.size();
    for (std::size_t index = 0; index < request.destinations.size(); ++index) {
        const auto& destination = request.destinations[index];
        verdict.destinations.push_back({destination, whyNotABackup(*this, index)});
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
        const auto named = outcome.firstFilesNotOnCard.size();
        // The count can exceed the names kept: with 5 files and 3 names the note ends in "and 2
        // more". The test also keeps the unsigned subtraction from wrapping round.
        if (outcome.filesNotOnCard > named) {
            note += " and " + std::to_string(outcome.filesNotOnCard - named) + " more";
        }
        notes.push_back(note + ".");
    }
    return notes;
}

std::vector<std::filesystem::path> OffloadVerdict::completeDestinations() const {
    std::vector<std::filesystem::path> complete;
    for (const auto& each : destinations) {
        if (each.counts()) {
            complete.push_back(each.destination);
        }
    }
    return complete;
}

std::vector<std::string> OffloadVerdict::destinationProblems() const {
    std::vector<std::string> problems;
    for (const auto& each : destinations) {
        if (each.whyNot) {
            problems.push_back(*each.whyNot);
        }
    }
    return problems;
}

std::size_t OffloadVerdict::countingDestinations() const {
    return static_cast<std::size_t>(
        std::count_if(destinations.begin(), destinations.end(),
                      [](const DestinationVerdict& each) { return each.counts(); }));
}

// Collects one reason per copy that differs, could not be read or was read only through the cache.
// The result is empty when no recorded copy has a problem.
std::string OffloadResult::problemOf(const FileVerification& file) const {
    struct Problem {
        std::size_t destination;
        std::string why;
    };
    std::vector<Problem> problems;
    for (std::size_t index = 0; index < file.destinations.size(); ++index) {
        const auto& copy = file.destinations[index];
        if (!copy.matches) {
            // A recorded error takes precedence over the digest read back; with neither, the copy
            // counts as unreadable.
            problems.push_back({index, copy.error ? *copy.error
                                       : copy.readBack
                                           ? "The copy differs from the card: it reads back as " +
                                                 copy.readBack->hex() + "."
                                           : std::string("The copy could not be read back.")});
        } else if (!copy.readFromDevice) {
            problems.push_back({index, cacheOnly});
        }
    }
    // A reason shared by all requested destinations is given once, without a path. With two
    // destinations both read through the cache, the sentence appears once; if only one was, it
    // starts with "On" and that path. Two copies with different wrong digests are named
    // separately, because the digest is part of the text.
    const bool sameEverywhere =
        problems.size() == request.destinations.size() &&
        std::all_of(problems.begin(), problems.end(),
                    [&](const Problem& each) { return each.why == problems.front().why; });
    // An empty list is tested first, since `front` needs at least one problem.
    if (problems.empty() || sameEverywhere) {
        return problems.empty() ? std::string() : problems.front().why;
    }
    std::vector<std::string> named;
    for (const auto& problem : problems) {
        // `at` throws if the file has more results than the request has destinations, rather than
        // naming a wrong drive.
        named.push_back("On " + plainPathText(request.destinations.at(problem.destination)) + ": " +
                        problem.why);
    }
    return joined(named, " ");
}

} // namespace DITKit
