#pragma once

#include "DITKit/CardFormat/CardFormatter.h"

#include <filesystem>
#include <string>

// The erase of a mounted volume with Linux's own tools: the mount service
// (udisksctl) or umount and mount, and mkfs.exfat or mkfs.fat.
namespace DITKit {

/// A card volume resolved to its device and checked: all that the erase
/// needs, known before anything is changed.
struct EraseTarget {
    /// The block device, as the mount table names it, symbolic links resolved.
    std::filesystem::path device;
    std::filesystem::path mountPoint;
    CardFormatter::FileSystem fileSystem = CardFormatter::FileSystem::exFAT;
    /// The name asked for, and the label that the file system can hold.
    std::string name;
    std::string label;

    friend bool operator==(const EraseTarget&, const EraseTarget&) = default;
};

/// Resolves the plan's volume to its mount and device, and refuses (throws
/// CardFormatter::FormatError), in this order, a file system that cannot be
/// made here, a folder that is not exactly a mount point, a mount that is not
/// a whole volume on a block device, a device on a disk that holds a
/// protected folder, a device that is mounted elsewhere too, a missing tool,
/// and a device that this process cannot write.
EraseTarget resolveEraseTarget(const CardFormatter::FormatPlan& plan,
                               const CardFormatter::Platform& platform);

/// The format command as a shell would show it, label and device quoted:
/// "mkfs.exfat -L 'A001_2025-0' '/dev/sdb1'".
std::string formatCommandText(const EraseTarget& target, const CardFormatter::Platform& platform);

/// Unmounts the volume (the mount service, else umount), makes the new file
/// system and mounts it again (the mount service, else mount at the old
/// mount point). Returns the tools' output, after a note when the label is
/// not the name asked for, and ending with a note when the new volume could
/// not be mounted. A failed unmount or format throws diskutilFailed; after a
/// failed format the volume is mounted again, as it may still be intact.
std::string eraseVolume(const EraseTarget& target, const CardFormatter::Platform& platform);

} // namespace DITKit
