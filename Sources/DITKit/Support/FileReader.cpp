#include "DITKit/Support/FileReader.h"

#include "DITKit/Support/FileSystemError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace DITKit {

FileReader FileReader::open(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        throw FileSystemError::fromErrno(path);
    }
    // The end's offset, not fstat's size, which is 0 for a block device.
    const off_t end = ::lseek(fd.get(), 0, SEEK_END);
    if (end < 0) {
        throw FileSystemError::fromErrno(path);
    }
    return FileReader(path, std::move(fd), end);
}

std::string FileReader::read(std::int64_t offset, std::size_t count) const {
    // A length a file declares about itself never sizes the buffer beyond
    // what the file holds.
    if (offset < 0 || offset >= size_) {
        return {};
    }
    count = std::min<std::uint64_t>(count, std::uint64_t(size_ - offset));
    std::string bytes(count, '\0');
    bytes.resize(read(offset, bytes.data(), count));
    return bytes;
}

std::size_t FileReader::read(std::int64_t offset, char* into, std::size_t count) const {
    if (offset < 0) {
        return 0;
    }
    std::size_t done = 0;
    // pread may stop short before the end (a signal, some file systems);
    // only a read of nothing is the end.
    while (done < count) {
        const ssize_t got = ::pread(fd_.get(), into + done, count - done,
                                    static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileSystemError::fromErrno(path_);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::string readWholeFile(const std::filesystem::path& path) {
    const auto reader = FileReader::open(path);
    return reader.read(0, static_cast<std::size_t>(reader.size()));
}

std::optional<std::string> readWholeFileIfPossible(const std::filesystem::path& path) {
    try {
        return readWholeFile(path);
    } catch (const FileSystemError&) {
        return std::nullopt;
    }
}

} // namespace DITKit
