#include "DITKit/Offload/OffloadGuards.h"

#include "DITKit/HashList/MHLWriter.h"
#include "DITKit/Offload/OffloadError.h"
#include "DITKit/Support/DirectoryEntry.h"
#include "DITKit/Support/NameComparison.h"

namespace DITKit {
namespace {

/// Two destinations' reel folders are one folder: one file, or on a drive
/// that ignores letter case one path spelt in two cases (through FUSE each
/// spelling has an inode of its own).
bool isOneFolder(const DestinationDrive& a, const DestinationDrive& b) {
    if (SourceGuard::isSameFile(a.reelFolder(), b.reelFolder())) {
        return true;
    }
    if (a.device() != b.device() || !a.names().ignoresLetterCase()) {
        return false;
    }
    std::error_code error;
    const auto first = std::filesystem::canonical(a.reelFolder(), error);
    if (error) {
        return false;
    }
    const auto second = std::filesystem::canonical(b.reelFolder(), error);
    return !error && a.names().same(first.native(), second.native());
}

} // namespace

void refuseTheCardsOwnHashList(const SourceScanner::ScanResult& scan, const std::string& reelName) {
    // Letter case is ignored whatever the drives: on those that ignore it the
    // two names are one file, and this refusal comes before any drive is
    // looked at.
    const std::string hashList = MHLWriter::fileName(reelName);
    const auto names = NameComparison::ignoringLetterCase();
    for (const auto& file : scan.files) {
        if (names.same(file.relativePath, hashList)) {
            throw OffloadError::cardHoldsHashList(file.relativePath);
        }
    }
}

std::vector<DestinationDrive> prepareDestinations(const OffloadRequest& request,
                                                  SourceGuard& card) {
    for (const auto& destination : request.destinations) {
        if (card.encloses(destination / request.reelName)) {
            throw OffloadError::destinationOnCard(destination);
        }
    }
    const std::string hashList = MHLWriter::fileName(request.reelName);
    const auto refuseAFinishedOffload = [&] {
        for (const auto& destination : request.destinations) {
            if (somethingStandsAt(destination / request.reelName / hashList)) {
                throw OffloadError::reelAlreadyOffloaded(destination, request.reelName);
            }
        }
    };
    refuseAFinishedOffload();
    std::vector<DestinationDrive> drives;
    drives.reserve(request.destinations.size());
    for (const auto& destination : request.destinations) {
        drives.emplace_back(destination, request.reelName);
    }
    const auto refuseOneFolderTwice = [&] {
        for (std::size_t k = 1; k < drives.size(); ++k) {
            for (std::size_t earlier = 0; earlier < k; ++earlier) {
                if (isOneFolder(drives[earlier], drives[k])) {
                    throw OffloadError::duplicateDestination(request.destinations[k]);
                }
            }
        }
    };
    refuseOneFolderTwice();
    for (auto& drive : drives) {
        drive.claim();
    }
    // A run that held a reel folder until now may have finished it; and only
    // the claims tell which drives ignore letter case.
    refuseAFinishedOffload();
    refuseOneFolderTwice();
    return drives;
}

} // namespace DITKit
