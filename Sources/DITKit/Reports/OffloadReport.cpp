#include "DITKit/Offload/OffloadResult.h"
#include "DITKit/Reports/Report.h"
#include "DITKit/Support/PathText.h"
#include "DITKit/Support/TextJoin.h"
#include "DITKit/Support/UserIdentity.h"

namespace DITKit {
namespace {

/// The folder's own name; a trailing "/" does not hide it, and "/" is itself.
std::string lastComponent(const std::filesystem::path& folder) {
    const std::string text = plainPathText(folder);
    const auto slash = text.rfind('/');
    return slash == std::string::npos || text == "/" ? text : text.substr(slash + 1);
}

} // namespace

Report Report::offload(const OffloadResult& result, const std::optional<std::string>& project,
                       const std::optional<std::string>& operatorName) {
    const OffloadRequest& request = result.request;
    const std::string checksum(rawValue(request.algorithm));

    std::vector<std::string> destinationNames;
    for (const auto& destination : request.destinations) {
        destinationNames.push_back(lastComponent(destination));
    }

    std::vector<Field> summary;
    if (project) {
        summary.emplace_back("Project", *project);
    }
    summary.emplace_back("Reel / Card", request.reelName);
    summary.emplace_back("Camera", std::string(rawValue(result.cameraFormat)));
    summary.emplace_back("Source", plainPathText(request.source));
    summary.emplace_back("Destinations", joined(destinationNames, ", "));
    summary.emplace_back("Copies", std::to_string(request.destinations.size()));
    summary.emplace_back("Files", std::to_string(result.files.size()));
    summary.emplace_back("Total size", humanBytes(result.totalBytes()));
    summary.emplace_back("Checksum", checksum);
    const auto verdict = result.verdict();
    summary.emplace_back("Verified", verdict.verified()
                                         ? "ALL FILES VERIFIED ✓"
                                         : std::to_string(verdict.failedFiles) + " FAILED ✗");
    if (!result.unreadableFolders.empty()) {
        summary.emplace_back("Unreadable folders (not copied)",
                             joined(result.unreadableFolders, ", "));
    }
    if (!verdict.destinationProblems.empty()) {
        summary.emplace_back("Backup problems", joined(verdict.destinationProblems, " "));
    }
    if (const auto notes = result.reelFolderNotes(); !notes.empty()) {
        summary.emplace_back("Not on this card", joined(notes, " "));
    }
    summary.emplace_back("Started", localDateTimeText(result.startedAt));
    summary.emplace_back("Finished", localDateTimeText(result.finishedAt));
    summary.emplace_back("Operator",
                         operatorName ? *operatorName : UserIdentity::current().fullName);

    Table table{.columns = {"File", "Size", checksum, "Status"}, .rows = {}, .wholeColumns = {2}};
    for (const auto& file : result.files) {
        table.rows.push_back({file.file.relativePath, humanBytes(file.file.size), file.sourceHash(),
                              file.verified() ? "VERIFIED" : "FAILED"});
    }

    return Report("Offload Report", request.reelName, std::move(summary), std::move(table),
                  std::chrono::system_clock::now(), reportToolTag());
}

} // namespace DITKit
