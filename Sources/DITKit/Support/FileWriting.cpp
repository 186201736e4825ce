/*
 * Writes bytes to descriptors and swaps finished files into place. The string_view form of
 * replaceFileDurably wraps its bytes in a producer for the streaming form, which sends each piece
 * through writeAll into a hidden partial file. Flush, close, rename and syncFolder follow in that
 * order, so the content is on the drive before the final name points to it.
 */
#include "DITKit/Support/FileWriting.h"

#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Support/Scratch.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace DITKit {

bool writeAll(int fd, const void* bytes, std::size_t size) noexcept {
    auto next = static_cast<const unsigned char*>(bytes);
    // With size 10 and a first write of 4, next moves on by 4 and 6 remain; size 0 returns true
    // without a call.
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            // Not expected of a regular file; looping would never end.
            errno = EIO;
            return false;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void replaceFileDurably(const std::filesystem::path& path, std::string_view bytes) {
    replaceFileDurably(path, [&](const ByteSink& put) { put(bytes); });
}

void replaceFileDurably(const std::filesystem::path& path,
                        const std::function<void(const ByteSink&)>& produce) {
    // A bare name such as "a.txt" has an empty parent path, which syncFolder could not open.
    const auto folder =
        path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    // A fresh name each time, created exclusively: a file of any fixed name
    // could be one that this folder already holds.
    std::filesystem::path partial;
    FileDescriptor file;
    while (!file) {
        std::string name = ".";
        name += path.filename().string();
        name += '.';
        name += makeUUIDText();
        name += ".partial";
        partial = folder / name;
        file.reset(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        // The folder refused a new file: name it, not a hidden name the
        // caller never asked for.
        if (!file && errno != EEXIST) {
            throw FileSystemError::fromErrno(folder);
        }
    }
    // The code arrives by value, so the close and unlink here cannot change the errno that is
    // reported.
    const auto fail = [&](int code, const std::filesystem::path& what) {
        file.reset();
        ::unlink(partial.c_str());
        throw FileSystemError(code, what);
    };
    produce([&](std::string_view bytes) {
        if (!writeAll(file.get(), bytes.data(), bytes.size())) {
            fail(errno, path);
        }
    });
    if (::fsync(file.get()) != 0) {
        fail(errno, path);
    }
    // Ownership is released first, so neither fail nor the destructor closes the same number
    // again.
    if (::close(file.release()) != 0 && errno != EINTR) {
        fail(errno, path);
    }
    if (::rename(partial.c_str(), path.c_str()) != 0) {
        fail(errno, path);
    }
    syncFolder(folder);
}

void syncFolder(const std::filesystem::path& folder) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd || ::fsync(fd.get()) != 0) {
        throw FileSystemError::fromErrno(folder);
    }
}

void createDirectories(const std::filesystem::path& folder) {
    std::error_code error;
    // This overload reports through error, which becomes a FileSystemError like the other failures
    // here.
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw FileSystemError(error.value(), folder);
    }
}

} // namespace DITKit
