#pragma once

#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/NameComparison.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <unordered_set>

namespace DITKit {

/// How a read-back reaches one destination's drive: a value that a read-back
/// worker keeps for itself, so it depends on nothing the run may drop.
class DriveReadBack {
public:
    DriveReadBack(std::filesystem::path destination, dev_t device,
                  std::shared_ptr<const FileDescriptor> fuseBlockDevice)
        : destination_(std::move(destination)), device_(device),
          fuseBlockDevice_(std::move(fuseBlockDevice)) {}

    dev_t device() const noexcept { return device_; }
    /// A FUSE drive: its copies are flushed one by one and its block cache
    /// emptied before each read-back.
    bool isFuse() const noexcept { return fuseBlockDevice_ != nullptr; }
    /// The destination folder is still there on the recorded device: a copy
    /// that cannot be opened while it is was removed, not taken away with
    /// its drive.
    bool driveIsThere() const;

    /// On a FUSE drive the file-system daemon reads its block device through
    /// the kernel's buffer cache, so a read-back could be served from memory;
    /// this empties that cache. True when the next read-back reaches the
    /// drive: always on kernel file systems, and on a FUSE drive only after
    /// the cache was emptied (which needs root).
    bool prepare() const;

private:
    std::filesystem::path destination_;
    dev_t device_;
    /// The FUSE drive's block device, open for emptying its cache (not open
    /// where it could not be opened); none on a kernel file system.
    std::shared_ptr<const FileDescriptor> fuseBlockDevice_;
};

/// One destination of a running offload, held to the drive it was on when
/// the run started. The engine writes by name, and a name outlives its
/// drive: once a drive is unmounted, its mount point is an empty folder of
/// the system disk, and copies written there by name would be "verified"
/// there. So every folder and file made for this destination is checked to
/// lie on the recorded device.
class DestinationDrive {
public:
    /// Takes the destination folder, which must exist (it is never made:
    /// a missing folder is a drive that is not there), records its device
    /// and makes the reel folder below it. Throws
    /// OffloadError::destinationNotWritable when the folder is missing or the
    /// reel folder cannot be made on its drive.
    DestinationDrive(std::filesystem::path destination, const std::string& reelName);

    /// Takes the reel folder for this run: an exclusive lock on it, held as
    /// long as this object, that another run into it (of this process or
    /// another) cannot take; then learns how the drive compares names and
    /// how to reach it for read-backs. Throws OffloadError::reelInUse when
    /// another run holds it, destinationNotWritable when it cannot be locked.
    void claim();

    const std::filesystem::path& destination() const noexcept { return destination_; }
    const std::filesystem::path& reelFolder() const noexcept { return reelFolder_; }
    dev_t device() const noexcept { return readBack_.device(); }
    const DriveReadBack& readBack() const noexcept { return readBack_; }

    /// The reel folder is still there on the recorded device.
    bool isThere() const;
    /// How the drive compares names: does it take "A001.MOV" and "a001.mov"
    /// for one name (exFAT, FAT)? Found by trying, as the file system's type
    /// does not tell it; FUSE drives report a fresh inode per name, so only
    /// the names show it.
    const NameComparison& names() const noexcept { return names_; }

    /// The folder of `relativePath`'s copy was made (or found) by this run.
    bool hasFolderFor(const std::string& relativePath) const;
    /// Makes the folders between the reel folder and the copy of
    /// `relativePath` that this run has not made yet, never the reel folder
    /// or anything above it, each once per run. Returns false when the reel
    /// folder is gone from the drive; throws FileSystemError when a folder
    /// cannot be made.
    bool makeFoldersFor(const std::string& relativePath);

    /// Puts everything written to the drive on the drive: one flush of its
    /// whole file system, folders and inodes included (which also empties
    /// the drive's write cache), then the reel's folders from the reel
    /// folder's own entry in the destination down and, on a FUSE drive, the
    /// folders the copies went into, for the FUSE file systems whose daemon
    /// a file-system flush does not reach. A copy is read back
    /// from the drive before this, but only this makes it survive a power
    /// cut. Throws FileSystemError.
    void flushToDrive() const;

    /// Why this destination takes no more copies (its drive left); absent
    /// while it is in use.
    const std::optional<std::string>& lost() const noexcept { return lost_; }
    void markLost(std::string why) { lost_ = std::move(why); }

private:
    std::filesystem::path destination_;
    std::filesystem::path reelFolder_;
    DriveReadBack readBack_;
    NameComparison names_ = NameComparison::exact();
    /// The destination and the reel's folders below it.
    std::set<std::filesystem::path> reelFolders_;
    /// The copies' parent folders made or found so far, relative to the reel folder.
    std::unordered_set<std::string> copyFolders_;
    std::optional<std::string> lost_;
    /// The reel folder, open and locked while the run lasts.
    FileDescriptor reelLock_;
};

} // namespace DITKit
