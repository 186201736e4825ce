#include "DITKit/Support/FileSystemError.h"

#include <cerrno>
#include <cstring>

namespace DITKit {

std::string systemMessage(int code) {
    char buffer[256];
    // The GNU strerror_r returns a pointer that may or may not be `buffer`.
    return ::strerror_r(code, buffer, sizeof buffer);
}

FileSystemError::FileSystemError(int code, std::filesystem::path path)
    : std::runtime_error(systemMessage(code) + ": " + path.string()), code_(code),
      path_(std::move(path)) {}

FileSystemError FileSystemError::fromErrno(const std::filesystem::path& path) {
    return FileSystemError(errno, path);
}

std::string FileSystemError::message() const {
    return systemMessage(code_);
}

} // namespace DITKit
