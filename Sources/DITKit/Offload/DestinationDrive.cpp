#include "DITKit/Offload/DestinationDrive.h"

#include "DITKit/Offload/OffloadError.h"
#include "DITKit/Support/DirectoryEntry.h"
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Support/FileWriting.h"
#include "DITKit/Support/MountTable.h"
#include "DITKit/Support/Scratch.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace DITKit {
namespace {

// statfs's type of every FUSE file system, with or without a block device.
constexpr decltype(statfs::f_type) fuseMagic = 0x65735546;

/// Makes `folder` unless a folder stands there. Throws FileSystemError.
void makeFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0777) == 0) {
        return;
    }
    // Saved before stat, which may overwrite errno.
    const int code = errno;
    struct stat properties {};
    // An existing folder is fine, and stat follows links, so a link to a folder counts too. A
    // plain file of that name throws with EEXIST.
    if (code != EEXIST || ::stat(folder.c_str(), &properties) != 0 ||
        !S_ISDIR(properties.st_mode)) {
        throw FileSystemError(code, folder);
    }
}

/// Makes a file with lower-case letters in its name and looks for it under
/// the upper-case name. A probe that cannot be made says the drive ignores
/// case: treating two names as one fails a file, never loses one. A drive
/// that folds these letters is taken to fold every letter as
/// `caseFolded` does, for the same reason.
bool foldsLetterCase(const std::filesystem::path& folder) {
    const std::string upper = ".CASE-" + makeUUIDText();
    const auto probe = folder / caseFolded(upper);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return true;
    }
    ::close(fd);
    const bool folds = somethingStandsAt(folder / upper);
    ::unlink(probe.c_str());
    return folds;
}

std::optional<dev_t> deviceOf(const std::filesystem::path& path) {
    struct stat properties {};
    if (::stat(path.c_str(), &properties) != 0) {
        return std::nullopt;
    }
    return properties.st_dev;
}

/// The destination folder's device. Throws OffloadError::destinationNotWritable
/// when it is no folder.
dev_t deviceOfDestination(const std::filesystem::path& destination) {
    struct stat properties {};
    if (::stat(destination.c_str(), &properties) != 0 || !S_ISDIR(properties.st_mode)) {
        throw OffloadError::destinationNotWritable(destination);
    }
    return properties.st_dev;
}

/// The block device under a FUSE file system, opened for emptying its cache;
/// none on a kernel file system.
std::shared_ptr<const FileDescriptor> fuseBlockDeviceOf(const std::filesystem::path& folder) {
    struct statfs fileSystem {};
    if (::statfs(folder.c_str(), &fileSystem) != 0 || fileSystem.f_type != fuseMagic) {
        return nullptr;
    }
    auto blockDevice = std::make_shared<FileDescriptor>();
    std::error_code error;
    const auto resolved = std::filesystem::canonical(folder, error);
    const auto mount = error ? std::nullopt : MountTable::read().mountHolding(resolved);
    struct stat node {};
    if (mount && ::stat(mount->source.c_str(), &node) == 0 && S_ISBLK(node.st_mode)) {
        blockDevice->reset(::open(mount->source.c_str(), O_RDONLY | O_CLOEXEC));
    }
    return blockDevice;
}

} // namespace

bool DriveReadBack::driveIsThere() const {
    return deviceOf(destination_) == device_;
}

bool DriveReadBack::prepare() const {
    if (!fuseBlockDevice_) {
        return true;
    }
    // BLKFLSBUF writes back and then drops the device's cached blocks.
    return fuseBlockDevice_->isOpen() && ::ioctl(fuseBlockDevice_->get(), BLKFLSBUF, 0) == 0;
}

DestinationDrive::DestinationDrive(std::filesystem::path destination, const std::string& reelName)
    : destination_(std::move(destination)), reelFolder_(destination_ / reelName),
      readBack_(destination_, deviceOfDestination(destination_), nullptr) {
    std::filesystem::path folder = destination_;
    for (const auto& component : std::filesystem::path(reelName)) {
        folder /= component;
        try {
            makeFolder(folder);
        } catch (const FileSystemError&) {
            throw OffloadError::destinationNotWritable(destination_);
        }
        reelFolders_.insert(folder.parent_path());
    }
    if (!isThere()) {
        throw OffloadError::destinationNotWritable(destination_);
    }
    reelFolders_.insert(reelFolder_);
    copyFolders_.insert("");
}

void DestinationDrive::claim() {
    reelLock_.reset(::open(reelFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!reelLock_) {
        throw OffloadError::destinationNotWritable(destination_);
    }
    while (::flock(reelLock_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno == EWOULDBLOCK) {
            throw OffloadError::reelInUse(reelFolder_);
        }
        throw OffloadError::destinationNotWritable(destination_);
    }
    if (foldsLetterCase(reelFolder_)) {
        names_ = NameComparison::ignoringLetterCase();
    }
    readBack_ = DriveReadBack(destination_, readBack_.device(), fuseBlockDeviceOf(reelFolder_));
}

bool DestinationDrive::isThere() const {
    return deviceOf(reelFolder_) == device();
}

bool DestinationDrive::hasFolderFor(const std::string& relativePath) const {
    const auto slash = relativePath.rfind('/');
    return copyFolders_.count(slash == std::string::npos ? std::string()
                                                         : relativePath.substr(0, slash)) != 0;
}

bool DestinationDrive::makeFoldersFor(const std::string& relativePath) {
    if (hasFolderFor(relativePath)) {
        return true;
    }
    if (!isThere()) {
        return false;
    }
    const auto parent = std::filesystem::path(relativePath).parent_path();
    std::filesystem::path folder = reelFolder_;
    std::string relativeFolder;
    for (const auto& component : parent) {
        folder /= component;
        if (!relativeFolder.empty()) {
            relativeFolder += '/';
        }
        relativeFolder += component.native();
        if (copyFolders_.count(relativeFolder) == 0) {
            makeFolder(folder);
            copyFolders_.insert(relativeFolder);
        }
    }
    return true;
}

void DestinationDrive::flushToDrive() const {
    const FileDescriptor reel(::open(reelFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!reel) {
        throw FileSystemError::fromErrno(reelFolder_);
    }
    if (::syncfs(reel.get()) != 0) {
        throw FileSystemError::fromErrno(reelFolder_);
    }
    for (const auto& folder : reelFolders_) {
        syncFolder(folder);
    }
    // A file-system flush does not reach a FUSE daemon either for the
    // folders the copies went into: each is flushed on its own.
    if (readBack_.isFuse()) {
        for (const auto& folder : copyFolders_) {
            if (!folder.empty()) {
                syncFolder(reelFolder_ / folder);
            }
        }
    }
}

} // namespace DITKit
