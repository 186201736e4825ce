#pragma once

#include <filesystem>
#include <sys/stat.h>

namespace DITKit {

/// Whether anything stands at `path`, a dangling link included (lstat, not
/// stat): a name that a link holds is taken, so nothing is written through it.
inline bool somethingStandsAt(const std::filesystem::path& path) {
    struct stat properties {};
    return ::lstat(path.c_str(), &properties) == 0;
}

} // namespace DITKit
