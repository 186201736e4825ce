#pragma once

#include <filesystem>
#include <optional>

namespace brenlo_app {

/// Why an output folder would write onto the card being recovered.
enum class OutputRefusal {
    /// The folder is the scanned folder or lies inside it.
    insideScannedFolder,
    /// The folder is on the drive that holds the scanned folder.
    onScannedDrive
};

/// Whether repairs and carves into `output` would be written onto the card
/// at `scanned`. Folders are compared by device and inode, so links cannot
/// hide the card; drives as whole disks, so another partition of the card
/// counts as the card. The drive that holds the running system or the home
/// folder is no card: a folder copied there is repaired beside it.
std::optional<OutputRefusal> outputRefusal(const std::filesystem::path& scanned,
                                           const std::filesystem::path& output);

} // namespace brenlo_app
