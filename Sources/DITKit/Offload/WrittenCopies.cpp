#include "DITKit/Offload/WrittenCopies.h"

#include "DITKit/Offload/OffloadError.h"
#include "DITKit/Offload/SourceGuard.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace DITKit {
namespace {

int createExclusively(const std::filesystem::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

} // namespace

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
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) != 0) {
        return std::nullopt;
    }
    const auto found = byIdentity_.find({existing.st_dev, existing.st_ino});
    return found == byIdentity_.end() ? std::nullopt : std::optional(found->second);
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
    struct stat properties {};
    if (::fstat(created.get(), &properties) != 0 || properties.st_dev != drive.device()) {
        // The drive left; the empty file is on whatever took its place.
        created.reset();
        ::unlink(path.c_str());
        return Made{std::nullopt, std::nullopt, true, false};
    }
    byIdentity_.emplace(Identity{properties.st_dev, properties.st_ino}, file);
    if (drive.names().ignoresLetterCase()) {
        namesWritten_[destination].emplace(drive.names().key(relativePath), file);
    }
    return Made{MadeCopy{destination, std::move(path), std::move(created)}, std::nullopt, false,
                false};
}

} // namespace DITKit
