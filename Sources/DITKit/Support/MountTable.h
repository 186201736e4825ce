#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DITKit {

/// One line of the kernel's mount table (/proc/self/mountinfo).
struct MountEntry {
    /// Where the file system is mounted.
    std::filesystem::path mountPoint;
    /// The folder of the file system that the mount shows: "/" for the whole
    /// volume, a deeper folder for a bind mount of a part of it.
    std::string root;
    std::string fileSystemType;
    /// What was mounted: a device path for disks, a free text ("tmpfs",
    /// "server:/share") for everything else.
    std::string source;

    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

/// The mounts of this process's mount namespace, in mount order (a later
/// entry for the same mount point covers the earlier ones).
class MountTable {
public:
    /// Reads the table from the kernel (or from a stand-in file); an
    /// unreadable table reads as empty, so nothing is found in it.
    static MountTable read(const std::filesystem::path& file = "/proc/self/mountinfo");
    /// Lines that do not have the table's shape are left out.
    static MountTable parse(std::string_view text);

    const std::vector<MountEntry>& entries() const noexcept { return entries_; }

    /// The visible mount whose mount point is exactly `path` (lexically
    /// normal, absolute, symbolic links already resolved).
    std::optional<MountEntry> mountAt(const std::filesystem::path& path) const;
    /// The visible mount that holds `path`: the deepest mount point above it.
    std::optional<MountEntry> mountHolding(const std::filesystem::path& path) const;

private:
    std::vector<MountEntry> entries_;
};

} // namespace DITKit
