#pragma once

#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/NameComparison.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>

namespace DITKit {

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

    const std::filesystem::path& destination() const noexcept { return destination_; }
    const std::filesystem::path& reelFolder() const noexcept { return reelFolder_; }
    dev_t device() const noexcept { return device_; }

    /// The reel folder is still there on the recorded device.
    bool isThere() const;
    /// `fd` is an open file on the recorded device.
    bool holds(int fd) const;
    /// How the drive compares names: does it take "A001.MOV" and "a001.mov"
    /// for one name (exFAT, FAT)? Found by trying, as the file system's type
    /// does not tell it; FUSE drives report a fresh inode per name, so only
    /// the names show it.
    const NameComparison& names() const noexcept { return names_; }

    /// Makes the folders between the reel folder and the copy of
    /// `relativePath`, never the reel folder or anything above it, and
    /// remembers them for `syncFolders`. Returns false when the reel folder
    /// is gone from the drive; throws FileSystemError when a folder cannot be
    /// made.
    bool makeFoldersFor(const std::string& relativePath);

    /// Flushes every folder this run made or wrote into, from the reel
    /// folder's own entry in the destination down, so the copies' names
    /// survive a power cut. Throws FileSystemError.
    void syncFolders() const;

    /// On a FUSE drive the file-system daemon reads its block device through
    /// the kernel's buffer cache, so a read-back could be served from memory;
    /// this empties that cache. True when the next read-back reaches the
    /// drive: always on kernel file systems, and on a FUSE drive only after
    /// the cache was emptied (which needs root).
    bool prepareReadBack() const;

    /// Why this destination takes no more copies (its drive left); absent
    /// while it is in use.
    const std::optional<std::string>& lost() const noexcept { return lost_; }
    void markLost(std::string why) { lost_ = std::move(why); }

private:
    std::filesystem::path destination_;
    std::filesystem::path reelFolder_;
    dev_t device_ = 0;
    bool fuse_ = false;
    NameComparison names_ = NameComparison::exact();
    /// The FUSE drive's block device, open for emptying its cache.
    FileDescriptor blockDevice_;
    /// Folders below the destination whose entries this run changed.
    std::set<std::filesystem::path> foldersToSync_;
    std::optional<std::string> lost_;
};

} // namespace DITKit
