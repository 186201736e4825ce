#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace DITKit {

/// A failed call of the file system, carrying errno and the path it concerned.
/// Its text is the platform's own message followed by the path, so an error
/// that the engine passes through unchanged still tells the user what failed.
class FileSystemError : public std::runtime_error {
public:
    FileSystemError(int code, std::filesystem::path path);

    /// Shorthand for the common case: the errno of the call that just failed.
    static FileSystemError fromErrno(const std::filesystem::path& path);

    int code() const noexcept { return code_; }
    const std::filesystem::path& path() const noexcept { return path_; }

    /// The platform's message for `code` alone ("No space left on device").
    std::string message() const;

private:
    int code_;
    std::filesystem::path path_;
};

/// The platform's message for an errno value, thread-safe.
std::string systemMessage(int code);

} // namespace DITKit
