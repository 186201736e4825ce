#pragma once

#include "DITKit/Offload/DestinationDrive.h"
#include "DITKit/Support/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace DITKit {

/// A copy made, empty, for the file being copied.
struct MadeCopy {
    /// The destination's index in the request.
    std::size_t destination;
    std::filesystem::path path;
    FileDescriptor file;
};

/// Makes the copies of a run, each exclusively, and never over a copy that
/// the run already wrote: two card names can lead to one file on the drive
/// (a drive that ignores letter case, one destination inside another), and
/// replacing that copy would destroy a verified one.
class WrittenCopies {
public:
    /// For a run of `files` files to `destinations` destinations.
    WrittenCopies(std::size_t files, std::size_t destinations);

    /// What making one copy came to.
    struct Made {
        /// The copy, empty and open for writing; absent when none was made.
        std::optional<MadeCopy> copy;
        /// The index of the file whose copy this run already wrote at that path.
        std::optional<std::size_t> collidesWith;
        /// The drive left: the file was made elsewhere and is removed again.
        bool driveGone = false;
        /// The card's own file stands at the path (a link to it): nothing
        /// was made, and the destination must not be written.
        bool cardFileThere = false;
    };

    /// Makes the copy of file `file` (its index in the run) on destination
    /// `destination`, `source` being the card's file. What stands at the path
    /// and is neither this run's copy nor the card's file (a copy of an
    /// earlier run, a link elsewhere) is unlinked, never removed recursively:
    /// a folder there stays and fails the create. Throws
    /// OffloadError::writeFailed when the file cannot be created.
    Made make(std::size_t destination, const DestinationDrive& drive, std::filesystem::path path,
              std::size_t file, std::string_view relativePath, const std::filesystem::path& source);

private:
    /// A copy made: its exact device and inode, and its file's index.
    struct CopyIdentity {
        dev_t device;
        ino_t inode;
        std::uint32_t file;
    };
    static bool ordered(const CopyIdentity& a, const CopyIdentity& b) {
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    }
    void remember(const CopyIdentity& copy);

    /// The file of this run whose copy stands at `path`, found by its
    /// device and inode, or on a drive that ignores letter case by its name
    /// (FUSE drives report a fresh inode per name).
    std::optional<std::size_t> writtenAt(std::size_t destination, const DestinationDrive& drive,
                                         const std::filesystem::path& path,
                                         std::string_view relativePath) const;

    /// Every copy this run made, looked up only when a create finds
    /// something at a copy path: a run sorted by device and inode, and the
    /// latest ones as made, merged into it now and then. 24 bytes a copy,
    /// where a hash map takes some 60.
    std::vector<CopyIdentity> sorted_;
    std::vector<CopyIdentity> latest_;
    /// Per destination that ignores letter case: its copies' relative paths
    /// as the drive compares them, with their files' indexes.
    std::vector<std::unordered_map<std::string, std::size_t>> namesWritten_;
};

} // namespace DITKit
