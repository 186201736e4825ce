#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>

namespace OffloadTesting {

/// A drive on a loop device whose reads and writes the test controls: the
/// loop device sits on a file served by the faultfs test tool, which can
/// corrupt or fail them on command, or forget what was not flushed. On it
/// exFAT mounted through FUSE (exfat-fuse, as this system mounts exFAT), or
/// ext4 through the kernel. It needs root, FUSE, loop devices and the file
/// system's tools: `make` returns nothing otherwise (with the reason), so
/// that the test can skip cleanly. Everything is taken down with the object.
class FaultyDrive {
public:
    struct FileSystem {
        enum class Kind { exfatFuse, ext4 };
        Kind kind = Kind::exfatFuse;
        /// mkfs.ext4's -O features ("^has_journal") and mount's -o options ("commit=300").
        std::string features;
        std::string mountOptions;
    };

    /// exFAT through FUSE.
    static std::unique_ptr<FaultyDrive> make(const std::filesystem::path& workFolder,
                                             std::size_t mebibytes, std::string& whyNot);
    static std::unique_ptr<FaultyDrive> make(const std::filesystem::path& workFolder,
                                             std::size_t mebibytes, std::string& whyNot,
                                             const FileSystem& fileSystem);
    ~FaultyDrive();
    FaultyDrive(const FaultyDrive&) = delete;
    FaultyDrive& operator=(const FaultyDrive&) = delete;

    /// The drive's file system.
    const std::filesystem::path& mountPoint() const noexcept { return mountPoint_; }
    /// The loop device under it.
    const std::filesystem::path& device() const noexcept { return device_; }
    /// What the drive holds: only what it was told to keep, in "forget".
    const std::filesystem::path& image() const noexcept { return image_; }

    /// "normal", "corrupt-reads", "fail-reads", "fail-writes" or "forget",
    /// from now on; "cut" drops what a forgetting drive holds unflushed.
    void setMode(const std::string& mode) const;

private:
    FaultyDrive() = default;

    std::filesystem::path image_;
    std::filesystem::path faultMount_;
    std::filesystem::path mountPoint_;
    std::filesystem::path device_;
    pid_t daemon_ = -1;
    bool exfatMounted_ = false;
};

} // namespace OffloadTesting
