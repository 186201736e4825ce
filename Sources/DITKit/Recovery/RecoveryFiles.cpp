/*
 * Opens the recovery inputs and writes the recovered file so that it survives only when complete.
 * An OutputFile creates its file on construction, takes bytes through write and copy, and must be
 * closed with finish; destroyed without that, it deletes what it wrote.
 */
#include "DITKit/Recovery/RecoveryFiles.h"

#include "DITKit/Recovery/RecoveryError.h"
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Support/FileWriting.h"
#include "DITKit/Support/PathText.h"

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace DITKit {

namespace {

constexpr std::int64_t copyPiece = 8 << 20;

} // namespace

FileReader openOrNotFound(const std::filesystem::path& path) {
    // Any failure to open, a refused permission included, is reported as notFound.
    try {
        return FileReader::open(path);
    } catch (const FileSystemError&) {
        throw RecoveryError::notFound(path);
    }
}

OutputFile::OutputFile(const std::filesystem::path& path) : path_(path) {
    std::error_code removal;
    // Removing a file that does not exist sets no error, so only a real failure stops here.
    std::filesystem::remove(path_, removal);
    if (removal) {
        throw FileSystemError(removal.value(), path_);
    }
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        throw FileSystemError::fromErrno(path_);
    }
}

OutputFile::~OutputFile() {
    if (!finished_) {
        ::close(fd_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

void OutputFile::write(const char* bytes, std::size_t size) {
    if (!writeAll(fd_, bytes, size)) {
        throw FileSystemError::fromErrno(path_);
    }
}

void OutputFile::copy(const FileReader& source, std::int64_t offset, std::int64_t count) {
    // A count of zero or less gives an empty buffer and no pass of the loop; 20 MiB is copied as
    // 8, 8 and 4.
    std::string piece(std::size_t(std::clamp<std::int64_t>(count, 0, copyPiece)), '\0');
    for (std::int64_t done = 0; done < count;) {
        const auto want = std::size_t(std::min(count - done, copyPiece));
        const std::size_t got = source.read(offset + done, piece.data(), want);
        if (got != want) {
            throw RecoveryError::ioFailed("could not read all the bytes to copy from " +
                                          plainPathText(source.path()));
        }
        write(piece.data(), got);
        done += std::int64_t(got);
    }
}

void OutputFile::finish() {
    finished_ = true;
    if (::close(fd_) != 0) {
        // The destructor now removes the file, and with fd_ at -1 it cannot close a descriptor
        // number that was reused meanwhile.
        finished_ = false;
        fd_ = -1;
        throw FileSystemError::fromErrno(path_);
    }
}

} // namespace DITKit
