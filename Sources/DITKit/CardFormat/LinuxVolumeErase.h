#pragma once

#include "DITKit/CardFormat/CardFormatter.h"

#include <filesystem>
#include <string>

// The erase of a mounted volume on Linux: through the desktop's disk service
// (udisks2) for the logged-in user where it manages the card, else with the
// tools as this process (umount, mkfs.exfat or mkfs.fat, mount).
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
/// protected folder, and a device that is mounted elsewhere too.
EraseTarget resolveEraseTarget(const CardFormatter::FormatPlan& plan,
                               const CardFormatter::Platform& platform);

/// What the erase will run, for display: the disk service's three steps when
/// it manages the card, else the format command as a shell would show it
/// ("mkfs.exfat -L 'A001_2025-0' '/dev/sdb1'"). Refuses as eraseVolume does
/// before it changes anything (a missing tool, a device this process cannot
/// write, where the tools must do the erase).
std::string eraseCommandText(const EraseTarget& target, const CardFormatter::Platform& platform);

/// Erases the card and returns what was done, after a note when the label is
/// not the name asked for, and apart the note that the new volume could not
/// be mounted, with how to mount it.
///
/// Where the disk service manages the card, it unmounts the file system,
/// formats it and mounts it again, each step authorised by the user; a
/// refused authorisation throws eraseNotAuthorised and a failed step
/// diskServiceFailed. Otherwise the tools do the same as this process, which
/// must write the device (else deviceNotWritable, before anything is
/// unmounted); a failed unmount or format throws diskutilFailed. After a
/// declined or failed format the volume is mounted again either way, as it
/// may still be intact; where that fails, the error says so and how to
/// mount it.
CardFormatter::EraseOutcome eraseVolume(const EraseTarget& target,
                                        const CardFormatter::Platform& platform);

} // namespace DITKit
