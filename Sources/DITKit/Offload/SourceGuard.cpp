/*
 * Decides whether a path lies in the card folder by comparing device and inode numbers instead of
 * names. The constructor records the card's identity; encloses() then opens the nearest existing
 * folder and climbs from it towards the root, looking for that identity. Folders passed on a climb
 * that did not meet the card are kept in outside_, which shortens later climbs.
 */
#include "DITKit/Offload/SourceGuard.h"

#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/FileSystemError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace DITKit {
namespace {

// Inode numbers are unique only within one file system, so the device belongs to the identity.
std::pair<dev_t, ino_t> identityOf(const struct stat& properties) {
    return {properties.st_dev, properties.st_ino};
}

} // namespace

SourceGuard::SourceGuard(const std::filesystem::path& source) {
    // stat follows links, so a card given as a link is known by the folder it leads to.
    struct stat properties {};
    if (::stat(source.c_str(), &properties) != 0) {
        throw FileSystemError::fromErrno(source);
    }
    source_ = identityOf(properties);
}

bool SourceGuard::encloses(const std::filesystem::path& path) {
    // Made absolute so that going up by parent_path() ends at "/", its own parent, and not at an
    // empty path.
    std::filesystem::path probe = std::filesystem::absolute(path);
    FileDescriptor current;
    for (;;) {
        current.reset(::open(probe.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (current || probe == probe.parent_path()) {
            break;
        }
        probe = probe.parent_path();
    }
    if (!current) {
        return false;
    }

    // Up through ".." to the root: the kernel resolves it across links and
    // mount points, which a lexical comparison of paths would not.
    std::vector<Identity> visited;
    for (;;) {
        struct stat properties {};
        if (::fstat(current.get(), &properties) != 0) {
            throw FileSystemError::fromErrno(probe);
        }
        const Identity identity = identityOf(properties);
        if (identity == source_) {
            return true;
        }
        // This folder's ancestors were already climbed without meeting the card, so the rest of
        // the way need not be repeated.
        if (outside_.count(identity) != 0) {
            break;
        }
        visited.push_back(identity);
        FileDescriptor parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat parentProperties {};
        // At the root, ".." leads back to the root itself; without the identity check the loop
        // would not end there.
        if (!parent || ::fstat(parent.get(), &parentProperties) != 0 ||
            identityOf(parentProperties) == identity) {
            break;
        }
        current = std::move(parent);
    }
    outside_.insert(visited.begin(), visited.end());
    return false;
}

bool SourceGuard::isSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           identityOf(first) == identityOf(second);
}

} // namespace DITKit
