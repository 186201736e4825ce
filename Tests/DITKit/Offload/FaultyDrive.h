#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>

namespace OffloadTesting {

/// An exFAT drive mounted through FUSE (exfat-fuse, as this system mounts
/// exFAT) on a loop device whose reads and writes the test controls: the
/// loop device sits on a file served by the faultfs test tool, which can
/// corrupt or fail them on command. It needs root, FUSE, loop devices and
/// the exFAT tools: `make` returns nothing otherwise (with the reason), so
/// that the test can skip cleanly. Everything is taken down with the object.
class FaultyDrive {
public:
    static std::unique_ptr<FaultyDrive> make(const std::filesystem::path& workFolder,
                                             std::size_t mebibytes, std::string& whyNot);
    ~FaultyDrive();
    FaultyDrive(const FaultyDrive&) = delete;
    FaultyDrive& operator=(const FaultyDrive&) = delete;

    /// The exFAT file system.
    const std::filesystem::path& mountPoint() const noexcept { return exfatMount_; }
    /// The loop device under it.
    const std::filesystem::path& device() const noexcept { return device_; }

    /// "normal", "corrupt-reads", "fail-reads" or "fail-writes", from now on.
    void setMode(const std::string& mode) const;

private:
    FaultyDrive() = default;

    std::filesystem::path faultMount_;
    std::filesystem::path exfatMount_;
    std::filesystem::path device_;
    pid_t daemon_ = -1;
    bool exfatMounted_ = false;
};

} // namespace OffloadTesting
