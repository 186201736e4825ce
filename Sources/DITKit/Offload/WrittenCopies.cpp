/*
 * Creates each copy exclusively and, when a path is already taken, decides what stands there
 * before anything is unlinked. `make` asks `writtenAt` first, then SourceGuard, and only a file
 * that neither recognises is removed and created anew. Every copy that passes the drive check goes
 * through `remember`, so later calls can find it. Lookups therefore depend on `sorted_` staying
 * ordered and on `latest_` holding whatever is not merged yet.
 */
#include "DITKit/Offload/WrittenCopies.h"

#include "DITKit/Offload/OffloadError.h"
#include "DITKit/Offload/SourceGuard.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace DITKit {
namespace {

int createExclusively(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

/// How many copies are kept as made before they are merged into the sorted run.
constexpr std::size_t mergeEvery = 4096;

} // namespace

WrittenCopies::WrittenCopies(std::size_t files, std::size_t destinations)
    : namesWritten_(destinations) {
    sorted_.reserve(files * destinations);
    latest_.reserve(mergeEvery);
}

void WrittenCopies::remember(const CopyIdentity& copy) {
    latest_.push_back(copy);
    if (latest_.size() < mergeEvery) {
        return;
    }
    // Merged from the back into the room reserved for every copy of the
    // run: no buffer beside it.
    std::sort(latest_.begin(), latest_.end(), ordered);
    std::size_t from = sorted_.size();
    std::size_t next = latest_.size();
    std::size_t to = from + next;
    sorted_.resize(to);
    while (next > 0) {
        if (from > 0 && ordered(latest_[next - 1], sorted_[from - 1])) {
            sorted_[--to] = sorted_[--from];
        } else {
            sorted_[--to] = latest_[--next];
        }
    }
    latest_.clear();
}

std::optional<std::size_t> WrittenCopies::writtenAt(std::size_t destination,
                                                    const DestinationDrive& drive,
                                                    const std::filesystem::path& path,
                                                    std::string_view relativePath) const {
    if (drive.names().ignoresLetterCase()) {
        const auto& names = namesWritten_[destination];
        const auto found = names.find(drive.names().key(relativePath));
        if (found != names.end()) {
            return found->second;
        }
    }
    // lstat examines a link itself, so a link leading to one of this run's copies does not count
    // as that copy.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) != 0) {
        return std::nullopt;
    }
    const CopyIdentity wanted{existing.st_dev, existing.st_ino, 0};
    const auto same = [&](const CopyIdentity& made) {
        return made.device == wanted.device && made.inode == wanted.inode;
    };
    const auto found = std::lower_bound(sorted_.begin(), sorted_.end(), wanted, ordered);
    if (found != sorted_.end() && same(*found)) {
        return found->file;
    }
    // Not sorted yet, so searched one by one; `remember` keeps this below 4096 entries.
    const auto latest = std::find_if(latest_.begin(), latest_.end(), same);
    return latest == latest_.end() ? std::nullopt : std::optional<std::size_t>(latest->file);
}

WrittenCopies::Made WrittenCopies::make(std::size_t destination, const DestinationDrive& drive,
                                        std::filesystem::path path, std::size_t file,
                                        std::string_view relativePath,
                                        const std::filesystem::path& source) {
    FileDescriptor created(createExclusively(path));
    if (!created && errno == EEXIST) {
        if (const auto earlier = writtenAt(destination, drive, path, relativePath)) {
            return Made{std::nullopt, earlier, false, false};
        }
        // This must come before the unlink: the path may be the card's own file, and removing it
        // would lose the footage.
        if (SourceGuard::isSameFile(path, source)) {
            return Made{std::nullopt, std::nullopt, false, true};
        }
        ::unlink(path.c_str()); // what stays makes the create below fail
        created.reset(createExclusively(path));
    }
    if (!created) {
        if (!drive.isThere()) {
            return Made{std::nullopt, std::nullopt, true, false};
        }
        throw OffloadError::writeFailed(path, "could not create file");
    }
    // The path may by now lead to another file system, so the open file's own device is compared
    // with the drive's. Only a copy that passes is remembered; one removed here must not cause a
    // collision later.
    struct stat properties {};
    if (::fstat(created.get(), &properties) != 0 || properties.st_dev != drive.device()) {
        // The drive left; the empty file is on whatever took its place.
        created.reset();
        ::unlink(path.c_str());
        return Made{std::nullopt, std::nullopt, true, false};
    }
    remember(CopyIdentity{properties.st_dev, properties.st_ino, static_cast<std::uint32_t>(file)});
    if (drive.names().ignoresLetterCase()) {
        namesWritten_[destination].emplace(drive.names().key(relativePath), file);
    }
    return Made{MadeCopy{destination, std::move(path), std::move(created)}, std::nullopt, false,
                false};
}

} // namespace DITKit
