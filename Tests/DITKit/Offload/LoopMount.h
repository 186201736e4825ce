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
    static std::unique_ptr<LoopMount> make(const std::filesystem::path& workFolder,
                                           std::size_t mebibytes, std::string& whyNot);
    ~LoopMount();
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    const std::filesystem::path& image() const noexcept { return image_; }
    const std::filesystem::path& mountPoint() const noexcept { return mountPoint_; }

private:
    LoopMount(std::filesystem::path image, std::filesystem::path mountPoint)
        : image_(std::move(image)), mountPoint_(std::move(mountPoint)) {}

    std::filesystem::path image_;
    std::filesystem::path mountPoint_;
};

} // namespace OffloadTesting
