/*
 * Traces a folder to the physical disk beneath it, so that copies and protected folders can be
 * compared by drive. A path is resolved and matched to its mount, the mount's source gives a
 * device number, and a partition's number is then raised to that of its disk.
 */
#include "DITKit/CardFormat/Drives.h"

#include "DITKit/Support/NumberText.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace DITKit {

std::optional<DriveNumber> blockDeviceNumber(const std::filesystem::path& node) {
    struct stat status {};
    if (!node.is_absolute() || ::stat(node.c_str(), &status) != 0 || !S_ISBLK(status.st_mode)) {
        return std::nullopt;
    }
    // This is the number of the device that the node stands for; st_dev would name the file system
    // that the node lies in.
    return status.st_rdev;
}

DriveNumber wholeDisk(DriveNumber device) {
    // sysfs keeps a partition's folder inside its disk's folder.
    const std::filesystem::path folder =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::error_code error;
    if (!std::filesystem::exists(folder / "partition", error)) {
        return device;
    }
    // The entries in /sys/dev/block are links, so the path must be resolved before its parent is
    // the disk: 8:17 leads to a folder such as sdb/sdb1, and the file dev in sdb reads "8:16".
    const auto disk = std::filesystem::canonical(folder, error).parent_path();
    std::ifstream in(disk / "dev");
    std::string text;
    // Whenever the disk cannot be read, the partition's own number is returned, so callers still
    // get a number to compare.
    if (error || !std::getline(in, text)) {
        return device;
    }
    const auto colon = text.find(':');
    const auto diskMajor = parseInt64(std::string_view(text).substr(0, colon));
    const auto diskMinor =
        colon == std::string::npos ? std::nullopt : parseInt64(text.substr(colon + 1));
    if (!diskMajor || !diskMinor) {
        return device;
    }
    return makedev(static_cast<unsigned>(*diskMajor), static_cast<unsigned>(*diskMinor));
}

std::optional<DriveNumber> driveHolding(const std::filesystem::path& path,
                                        const MountTable& mounts) {
    std::error_code error;
    const auto resolved = std::filesystem::canonical(path, error);
    struct stat status {};
    if (error || ::stat(resolved.c_str(), &status) != 0) {
        return std::nullopt;
    }
    // A file system's own number names no disk for btrfs or FUSE; its mount's
    // source does.
    DriveNumber device = status.st_dev;
    // A source that is no block device, such as "tmpfs", leaves the file system's own number in
    // place.
    if (const auto mount = mounts.mountHolding(resolved)) {
        if (const auto node = blockDeviceNumber(mount->source)) {
            device = *node;
        }
    }
    return wholeDisk(device);
}

std::optional<DriveNumber> driveHolding(const std::filesystem::path& path) {
    return driveHolding(path, MountTable::read());
}

std::vector<std::filesystem::path> defaultProtectedFolders() {
    std::vector<std::filesystem::path> folders{"/", "/boot", "/usr", "/var", "/home", "/etc"};
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        folders.emplace_back(home);
    }
    // The account's own home may differ from $HOME; both are kept.
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // The call can return 0 with no entry found, hence the test of the pointer. The name it yields
    // points into the buffer, so it is copied into the list while the buffer lives.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir != nullptr && *found->pw_dir != '\0') {
        folders.emplace_back(found->pw_dir);
    }
    return folders;
}

} // namespace DITKit
