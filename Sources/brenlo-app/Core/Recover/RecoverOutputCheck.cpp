/*
 * Decides whether an output folder would lie on the card being recovered, going from the narrow
 * test to the wide one: inside the scanned folder first, then on the same drive, except where that
 * drive also holds a protected system folder.
 */
#include "brenlo-app/Core/Recover/RecoverOutputCheck.h"

#include "DITKit/CardFormat/Drives.h"
#include "DITKit/Offload/SourceGuard.h"
#include "DITKit/Support/FileSystemError.h"

#include <algorithm>

namespace brenlo_app {

namespace {

/// The folder itself or, when it does not exist yet, the nearest one above it.
std::filesystem::path nearestExisting(std::filesystem::path folder) {
    // Made absolute so that the climb ends at the root, which is its own parent.
    folder = std::filesystem::absolute(folder);
    std::error_code error;
    while (!std::filesystem::exists(folder, error) && folder != folder.parent_path()) {
        folder = folder.parent_path();
    }
    return folder;
}

} // namespace

std::optional<OutputRefusal> outputRefusal(const std::filesystem::path& scanned,
                                           const std::filesystem::path& output) {
    try {
        if (DITKit::SourceGuard(scanned).encloses(output)) {
            return OutputRefusal::insideScannedFolder;
        }
    } catch (const DITKit::FileSystemError&) {
        return std::nullopt; // a folder that cannot be examined holds nothing to protect
    }
    const auto mounts = DITKit::MountTable::read();
    const auto card = DITKit::driveHolding(scanned, mounts);
    // An output folder still to be created is judged by the drive of its nearest existing parent.
    if (!card || DITKit::driveHolding(nearestExisting(output), mounts) != card) {
        return std::nullopt;
    }
    const auto system = DITKit::defaultProtectedFolders();
    if (std::any_of(system.begin(), system.end(), [&](const std::filesystem::path& folder) {
            return DITKit::driveHolding(folder, mounts) == card;
        })) {
        return std::nullopt;
    }
    return OutputRefusal::onScannedDrive;
}

} // namespace brenlo_app
