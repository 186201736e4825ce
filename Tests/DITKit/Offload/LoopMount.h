#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace OffloadTesting {

/// A small ext4 file system in an image file, mounted through a loop device
/// while the object lives. It needs root and loop devices: `make` returns
/// nothing otherwise (with the reason), so that the test can skip cleanly.
class LoopMount {
public:
    /// `options` are handed to mount ("commit=300").
    static std::unique_ptr<LoopMount> make(const std::filesystem::path& workFolder,
                                           std::size_t mebibytes, std::string& whyNot,
                                           const std::string& options = {});
    ~LoopMount();
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    const std::filesystem::path& image() const noexcept { return image_; }
    const std::filesystem::path& mountPoint() const noexcept { return mountPoint_; }

    /// Unmounts now, as a user pulling the drive would: at once, whatever is
    /// open on it (a lazy unmount); the mount point stays as an empty folder
    /// of the disk below. False when it failed.
    bool unmount();
    /// Mounts the file system again read-only, as the kernel does after errors.
    bool remountReadOnly();

private:
    LoopMount(std::filesystem::path image, std::filesystem::path mountPoint)
        : image_(std::move(image)), mountPoint_(std::move(mountPoint)) {}

    std::filesystem::path image_;
    std::filesystem::path mountPoint_;
    bool mounted_ = true;
};

} // namespace OffloadTesting
