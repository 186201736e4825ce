/*
 * Finishes one destination in a fixed order: is the drive there, flush it, look for files that are
 * not the card's, write the hash list. A failed drive check or flush returns at once with the
 * problem set and no list, so no list is written over copies that were not flushed.
 */
#include "DITKit/Offload/HashListStep.h"

#include "DITKit/HashList/MHLWriter.h"
#include "DITKit/Models/DITKitVersion.h"
#include "DITKit/Offload/FilesNotOnCard.h"
#include "DITKit/Offload/OffloadError.h"
#include "DITKit/Support/PathText.h"

#include <sys/stat.h>

namespace DITKit {

DestinationOutcome finishDestination(const DestinationDrive& drive, const OffloadResult& result) {
    DestinationOutcome outcome{drive.destination(), std::nullopt, std::nullopt};
    if (drive.lost() || !drive.isThere()) {
        outcome.problem =
            drive.lost().value_or(OffloadError::driveGone(drive.destination()).what());
        return outcome;
    }
    try {
        drive.flushToDrive();
    } catch (const std::exception& error) {
        outcome.problem = OffloadError::flushFailed(drive.destination(), error.what()).what();
        return outcome;
    }
    // The list's own name is passed along, so one left at the top by an earlier run is not
    // counted.
    const auto notOnCard = filesNotOnCard(drive.reelFolder(), result.files,
                                          MHLWriter::fileName(result.request.reelName));
    outcome.filesNotOnCard = notOnCard.count;
    outcome.firstFilesNotOnCard = notOnCard.first;
    try {
        const MHLWriter writer{"corvessa", std::string(DITKitVersion)};
        const auto list = writer.write(result, drive.reelFolder());
        struct stat properties {};
        // Writing can succeed although the drive has gone, because the same path may then lie on
        // another file system. Comparing device numbers tells, and the list is then not recorded
        // in the outcome.
        if (::stat(list.c_str(), &properties) != 0 || properties.st_dev != drive.device()) {
            outcome.problem = OffloadError::driveGone(drive.destination()).what();
            return outcome;
        }
        outcome.hashList = list;
        // Shared names do not take the list back: the outcome then carries both the list and a
        // problem.
        if (const auto shared = MHLWriter::sharedNames(result); shared.files > 0) {
            outcome.problem =
                OffloadError::hashListNamesAlike(drive.destination(), shared.names, shared.files)
                    .what();
        }
    } catch (const std::exception& error) {
        // One unwritable hash list must not cost the others or the result.
        outcome.problem = "No hash list was written to " + plainPathText(drive.destination()) +
                          ": " + error.what();
    }
    return outcome;
}

} // namespace DITKit
