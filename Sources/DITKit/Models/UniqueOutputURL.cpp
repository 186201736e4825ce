#include "DITKit/Models/UniqueOutputURL.h"

#include <string>
#include <sys/stat.h>

namespace DITKit {
namespace {

// lstat: a dangling link is taken too, so an output is never written through it.
bool isTaken(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

std::filesystem::path uniqueOutputURL(const std::filesystem::path& path) {
    if (!isTaken(path)) {
        return path;
    }
    const auto folder = path.parent_path();
    const std::string stem = path.stem().string();
    const std::string extension = path.extension().string();
    for (unsigned long n = 2;; ++n) {
        auto candidate = folder / (stem + " " + std::to_string(n) + extension);
        if (!isTaken(candidate)) {
            return candidate;
        }
    }
}

} // namespace DITKit
