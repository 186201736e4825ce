#include "DITKit/Offload/SourceCopier.h"

#include "DITKit/Offload/OffloadError.h"
#include "DITKit/Support/FileSystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DITKit {
namespace {

/// The source differs from the scan once read: its size, its time.
bool changedSinceTheScan(int source, const MediaFile& file, std::int64_t bytesRead) {
    struct stat after {};
    return bytesRead != file.size || ::fstat(source, &after) != 0 || after.st_size != file.size ||
           (file.modificationDate &&
            FileTime::fromTimespec(after.st_mtim) != *file.modificationDate);
}

} // namespace

SourceCopier::SourceCopier(HashAlgorithm algorithm, std::size_t chunkSize,
                           std::function<void()> pollCancellation)
    : algorithm_(algorithm), chunkSize_(chunkSize), pollCancellation_(std::move(pollCancellation)),
      pipeline_(chunkSize) {}

FileDescriptor SourceCopier::open(const std::filesystem::path& path, const MediaFile& file) {
    const std::string fileName = file.filename();
    FileDescriptor source(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!source) {
        throw OffloadError::readFailed(fileName, "could not open");
    }
    struct stat properties {};
    if (::fstat(source.get(), &properties) != 0 || !S_ISREG(properties.st_mode)) {
        throw OffloadError::readFailed(fileName, "not a regular file");
    }
    // O_NONBLOCK stays: it changes nothing for the reads of a regular file.
    return source;
}

SourceCopier::Copied SourceCopier::copy(const FileDescriptor& input, const MediaFile& file,
                                        std::vector<MadeCopy> copies, Options options) {
    const std::string fileName = file.filename();

    std::vector<FileDescriptor> outputs;
    for (auto& copy : copies) {
        outputs.push_back(std::move(copy.file));
    }
    pipeline_.begin(algorithm_, std::move(outputs));
    const auto throwOnWriteFailure = [&](const std::optional<CopyPipeline::WriteFailure>& failed) {
        if (failed) {
            throw OffloadError::writeFailed(copies[failed->copy].path, systemMessage(failed->code));
        }
    };
    std::int64_t bytesRead = 0;
    // A file the scan found smaller than a chunk is gathered into one chunk
    // and written from here; one that grew beyond it goes on as any other.
    bool oneChunk = file.size < static_cast<std::int64_t>(chunkSize_);
    if (!oneChunk) {
        // Only advice for the read-ahead: the copy is the same without it.
        (void)::posix_fadvise(input.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    std::size_t held = 0; // bytes read into the chunk and not yet handed over
    try {
        for (;;) {
            pollCancellation_();
            throwOnWriteFailure(pipeline_.failure());
            unsigned char* const chunk = pipeline_.nextChunk();
            const ssize_t count = ::read(input.get(), chunk + held, chunkSize_ - held);
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw OffloadError::readFailed(fileName, systemMessage(errno));
            }
            if (count == 0) {
                break;
            }
            bytesRead += count;
            held += static_cast<std::size_t>(count);
            if (!oneChunk || held == chunkSize_) {
                pipeline_.submit(held);
                held = 0;
                oneChunk = false;
            }
        }
        if (held > 0) {
            pipeline_.writeHere(held);
        }
    } catch (const OffloadError& error) {
        if (options.removeCopiesOnCancel && error.kind() == OffloadError::Case::cancelled) {
            for (const auto& copy : copies) {
                ::unlink(copy.path.c_str()); // one that stays is a cut-off copy, as on any cancel
            }
        }
        throw;
    }
    auto written = pipeline_.finish();
    throwOnWriteFailure(written.failure);
    for (std::size_t index = 0; index < copies.size(); ++index) {
        copies[index].file = std::move(written.copies[index]);
    }

    // Both times are set: some FUSE file systems ignore a modification time
    // that comes without an access time. A copy keeps today's time where
    // this fails, and is still good.
    if (file.modificationDate) {
        const struct timespec times[2] = {file.modificationDate->timespec(),
                                          file.modificationDate->timespec()};
        for (const auto& copy : copies) {
            (void)::futimens(copy.file.get(), times);
        }
    }
    return Copied{written.digest, changedSinceTheScan(input.get(), file, bytesRead),
                  std::move(copies)};
}

} // namespace DITKit
