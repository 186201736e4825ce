#pragma once

#include "DITKit/Support/MountTable.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// Which physical drive holds a folder, and which folders hold the running
// system. A drive is named by its device number (as in `st_rdev`); for file
// systems without a disk (tmpfs, network shares) it is the file system's own
// device number, which never equals a disk's.
namespace DITKit {

using DriveNumber = std::uint64_t;

/// The device number of a block device node; absent for anything else and
/// for relative paths (a mount source such as "tmpfs" is no path to stat).
std::optional<DriveNumber> blockDeviceNumber(const std::filesystem::path& node);

/// The disk that a partition belongs to; any other device is its own disk.
DriveNumber wholeDisk(DriveNumber device);

/// The disk that holds `path`: the block device that its mount was made
/// from, seen as a whole disk, so two partitions of one drive count as one.
/// Absent when the path does not exist.
std::optional<DriveNumber> driveHolding(const std::filesystem::path& path,
                                        const MountTable& mounts);
/// The same, with the kernel's mount table of this moment.
std::optional<DriveNumber> driveHolding(const std::filesystem::path& path);

/// "/", "/boot", "/usr", "/var", "/home", "/etc" and the user's home folder.
std::vector<std::filesystem::path> defaultProtectedFolders();

} // namespace DITKit
