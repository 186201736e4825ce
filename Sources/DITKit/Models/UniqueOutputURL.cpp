/*
 * Finds a free output name by probing numbered variants, and can claim it by creating the file. A
 * probe alone leaves a gap for another writer, so the claim lets the exclusive open decide.
 */
#include "DITKit/Models/UniqueOutputURL.h"

#include "DITKit/Support/DirectoryEntry.h"
#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/FileSystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <string>

namespace DITKit {
std::filesystem::path uniqueOutputURL(const std::filesystem::path& path) {
    if (!somethingStandsAt(path)) {
        return path;
    }
    const auto folder = path.parent_path();
    // "clip.tar.gz" splits into "clip.tar" and ".gz", so its first alternative is "clip.tar 2.gz".
    const std::string stem = path.stem().string();
    const std::string extension = path.extension().string();
    for (unsigned long n = 2;; ++n) {
        auto candidate = folder / (stem + " " + std::to_string(n) + extension);
        if (!somethingStandsAt(candidate)) {
            return candidate;
        }
    }
}

std::filesystem::path claimUniqueOutput(const std::filesystem::path& path) {
    for (;;) {
        auto candidate = uniqueOutputURL(path);
        const FileDescriptor created(
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (created) {
            return candidate;
        }
        // EEXIST means the name was taken after the probe, so the loop probes again; other errors
        // end it.
        if (errno != EEXIST) {
            throw FileSystemError::fromErrno(candidate);
        }
    }
}

} // namespace DITKit
