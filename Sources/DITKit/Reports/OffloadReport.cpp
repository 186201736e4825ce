#include "DITKit/OffloadRecords/OffloadResult.h"
#include "DITKit/Reports/Report.h"
#include "DITKit/Support/PathText.h"
#include "DITKit/Support/TextJoin.h"
#include "DITKit/Support/UserIdentity.h"

namespace DITKit {
namespace {

/// The card's verdict in one line: verified, or the first reason it is not.
std::string verifiedText(const OffloadVerdict& verdict) {
    if (verdict.verified()) {
        return "ALL FILES VERIFIED ✓";
    }
    if (verdict.fileCount == 0) {
        return "NO FILES ON THE CARD ✗";
    }
    if (verdict.failedFiles > 0) {
        return std::to_string(verdict.failedFiles) + " FAILED ✗";
    }
    if (verdict.unreadableFolders > 0) {
        return std::to_string(verdict.unreadableFolders) + " FOLDER(S) NOT COPIED ✗";
    }
    return std::to_string(verdict.countingDestinations()) + " OF " +
           std::to_string(verdict.destinations.size()) + " BACKUPS COUNT ✗";
}

/// A file's row status: verified from every drive, a copy that failed, or
/// copies that all match but were read back only through a cache.
std::string statusOf(const FileVerification& file) {
    if (file.verifiedFromDrives()) {
        return "VERIFIED";
    }
    return file.verified() ? "CACHE ONLY" : "FAILED";
}

} // namespace

Report Report::offload(const OffloadResult& result, const std::optional<std::string>& project,
                       const std::optional<std::string>& operatorName) {
    const OffloadRequest& request = result.request;
    const std::string checksum(rawValue(request.algorithm));

    // Whole paths: two drives' "DAY1" folders must not read the same.
    std::vector<std::string> destinations;
    for (const auto& destination : request.destinations) {
        destinations.push_back(plainPathText(destination));
    }

    std::vector<Field> summary;
    if (project) {
        summary.emplace_back("Project", *project);
    }
    summary.emplace_back("Reel / Card", request.reelName);
    summary.emplace_back("Camera", std::string(rawValue(result.cameraFormat)));
    summary.emplace_back("Source", plainPathText(request.source));
    summary.emplace_back("Destinations", joined(destinations, ", "));
    summary.emplace_back("Copies", std::to_string(request.destinations.size()));
    summary.emplace_back("Files", std::to_string(result.files.size()));
    summary.emplace_back("Total size", humanBytes(result.totalBytes()));
    summary.emplace_back("Checksum", checksum);
    const auto verdict = result.verdict();
    summary.emplace_back("Verified", verifiedText(verdict));
    if (!result.unreadableFolders.empty()) {
        summary.emplace_back("Unreadable folders (not copied)",
                             joined(result.unreadableFolders, ", "));
    }
    // Whether each destination's copies count, and why not: what the erase gate counts.
    for (const auto& destination : verdict.destinations) {
        summary.emplace_back("Backup on " + plainPathText(destination.destination),
                             destination.counts() ? "COUNTS ✓"
                                                  : "DOES NOT COUNT ✗ " + *destination.whyNot);
    }
    if (const auto notes = result.reelFolderNotes(); !notes.empty()) {
        summary.emplace_back("Not on this card", joined(notes, " "));
    }
    summary.emplace_back("Started", localDateTimeText(result.startedAt));
    summary.emplace_back("Finished", localDateTimeText(result.finishedAt));
    summary.emplace_back("Operator",
                         operatorName ? *operatorName : UserIdentity::current().fullName);

    // The digests and the problems are shown whole in the PDF too.
    Table table{.columns = {"File", "Size", checksum, "Status", "Problem"},
                .rows = {},
                .wholeColumns = {2, 4}};
    for (const auto& file : result.files) {
        table.rows.push_back({file.file.relativePath, humanBytes(file.file.size), file.sourceHash(),
                              statusOf(file), result.problemOf(file)});
    }

    return Report("Offload Report", request.reelName, std::move(summary), std::move(table),
                  std::chrono::system_clock::now(), reportToolTag());
}

} // namespace DITKit
