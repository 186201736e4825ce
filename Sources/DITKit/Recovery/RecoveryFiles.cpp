/*
 * Writes results under a hidden temporary name and moves them to their real name once they are
 * complete. `OutputFile` owns the descriptor and a `PartialFile`: its constructor creates the
 * file, `write` and `copy` append to it, and `finish` or `finishAtFreeName`, called once and last,
 * closes and renames it. If an exception ends the sequence early, the descriptor is closed first,
 * then the destructor of the `PartialFile` member removes what was written.
 */
#include "DITKit/Recovery/RecoveryFiles.h"

#include "DITKit/Models/UniqueOutputURL.h"
#include "DITKit/Recovery/RecoveryError.h"
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Support/FileWriting.h"
#include "DITKit/Support/PathText.h"
#include "DITKit/Support/Scratch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace DITKit {

namespace {

constexpr std::int64_t copyPiece = 8 << 20;

/// Renames `from` to `to` unless something stands at `to`.
void renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    // These three codes mean that the call or its flag is not available here, so the fallbacks get
    // their turn. Another code, such as EEXIST for a taken name, is a real answer and ends the
    // attempt.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        throw FileSystemError::fromErrno(to);
    }
    // File systems that cannot rename without replacing (exFAT through FUSE
    // among them): a hard link refuses a taken name just as well.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return;
    }
    if (errno == EEXIST) {
        throw FileSystemError::fromErrno(to);
    }
    // Neither: look first, then rename.
    struct stat existing {};
    // `lstat` does not follow links, so a dangling symbolic link also counts as a taken name.
    if (::lstat(to.c_str(), &existing) == 0) {
        throw FileSystemError(EEXIST, to);
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw FileSystemError::fromErrno(to);
    }
}

} // namespace

FileReader openOrNotFound(const std::filesystem::path& path) {
    try {
        return FileReader::open(path);
    } catch (const FileSystemError&) {
        throw RecoveryError::notFound(path);
    }
}

// Makes the name but not the file. It lies in the target's folder because a rename cannot cross
// file systems.
PartialFile::PartialFile(std::filesystem::path target) : target_(std::move(target)) {
    std::string name = ".";
    name += target_.stem().string();
    name += '.';
    name += makeUUIDText();
    name += ".partial";
    name += target_.extension().string();
    path_ = target_.parent_path() / name;
}

PartialFile::~PartialFile() {
    if (!placed_) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

void PartialFile::place() {
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
        throw FileSystemError::fromErrno(target_);
    }
    // Set after the rename has succeeded; when it fails, the destructor still removes the
    // temporary file.
    placed_ = true;
}

std::filesystem::path PartialFile::placeAtFreeName() {
    for (;;) {
        const auto name = uniqueOutputURL(target_);
        try {
            renameWithoutReplacing(path_, name);
            placed_ = true;
            return name;
        } catch (const FileSystemError& error) {
            if (error.code() != EEXIST) {
                throw;
            }
            // Another writer took the name between the look and the rename.
        }
    }
}

OutputFile::OutputFile(const std::filesystem::path& path) : partial_(path) {
    fd_ = ::open(partial_.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        throw FileSystemError::fromErrno(partial_.path());
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void OutputFile::write(const char* bytes, std::size_t size) {
    if (!writeAll(fd_, bytes, size)) {
        throw FileSystemError::fromErrno(partial_.target());
    }
}

void OutputFile::copy(const FileReader& source, std::int64_t offset, std::int64_t count) {
    // 20 MiB go through this buffer as 8, 8 and 4. A zero or negative count gives an empty buffer
    // and skips the loop.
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

void OutputFile::close() {
    const int fd = fd_;
    // Cleared before the result of the close is known, so the destructor does not close the same
    // number again when this throws. A write error may surface as late as this close, so both
    // finish methods call it before they rename.
    fd_ = -1;
    if (::close(fd) != 0) {
        throw FileSystemError::fromErrno(partial_.target());
    }
}

void OutputFile::finish() {
    close();
    partial_.place();
}

std::filesystem::path OutputFile::finishAtFreeName() {
    close();
    return partial_.placeAtFreeName();
}

} // namespace DITKit
