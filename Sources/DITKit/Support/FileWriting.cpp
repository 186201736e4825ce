#include "DITKit/Support/FileWriting.h"

#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/FileSystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace DITKit {

bool writeAll(int fd, const void* bytes, std::size_t size) noexcept {
    auto next = static_cast<const unsigned char*>(bytes);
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

void writeWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file) {
        throw FileSystemError::fromErrno(path);
    }
    const auto fail = [&](int code) {
        file.reset();
        ::unlink(path.c_str());
        throw FileSystemError(code, path);
    };
    if (!writeAll(file.get(), bytes.data(), bytes.size())) {
        fail(errno);
    }
    // A network file system may report a failed write only at close.
    if (::close(file.release()) != 0 && errno != EINTR) {
        fail(errno);
    }
}

} // namespace DITKit
