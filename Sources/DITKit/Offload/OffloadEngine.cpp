#include "DITKit/Offload/OffloadEngine.h"

#include "DITKit/Models/DITKitVersion.h"
#include "DITKit/Offload/DeviceReadBack.h"
#include "DITKit/Offload/OffloadError.h"
#include "DITKit/Offload/SourceGuard.h"
#include "DITKit/Offload/SourceScanner.h"
#include "DITKit/Reports/MHLWriter.h"
#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Support/FileWriting.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace DITKit {
namespace {

using Phase = OffloadProgress::Phase;

/// Creates `folder` and every missing folder above it; an existing folder
/// (or a link to one) is fine. Throws FileSystemError.
void createDirectories(const std::filesystem::path& folder) {
    struct stat properties {};
    if (::stat(folder.c_str(), &properties) == 0 && S_ISDIR(properties.st_mode)) {
        return;
    }
    if (folder.has_relative_path() && folder.has_parent_path() && folder.parent_path() != folder) {
        createDirectories(folder.parent_path());
    }
    if (::mkdir(folder.c_str(), 0777) != 0) {
        const int code = errno;
        if (code != EEXIST || ::stat(folder.c_str(), &properties) != 0 ||
            !S_ISDIR(properties.st_mode)) {
            throw FileSystemError(code, folder);
        }
    }
}

bool somethingStandsAt(const std::filesystem::path& path) {
    struct stat properties {};
    return ::lstat(path.c_str(), &properties) == 0;
}

struct timespec timespecOf(Timestamp moment) {
    const auto sinceEpoch = moment.time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds);
    return {static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

/// One offload from the scan to the hash lists: holds the request, the reel
/// folders and the buffers that every file of the run reuses.
class OffloadRun {
public:
    OffloadRun(const OffloadRequest& request, std::size_t bufferSize,
               const std::function<bool()>& isCancelled,
               const OffloadEngine::ProgressCallback& progress)
        : request_(request), bufferSize_(bufferSize), isCancelled_(isCancelled),
          progress_(progress) {}

    OffloadResult perform() {
        const Timestamp startedAt = std::chrono::system_clock::now();
        report(Phase::scanning, std::nullopt, 0, 0, 0, 0);
        const auto scan = SourceScanner().scan(request_.source);
        const std::int64_t fileCount = scan.fileCount();
        const std::int64_t totalBytes = scan.totalBytes();

        guard_.emplace(request_.source);
        prepareReelFolders();

        buffer_ = std::make_unique_for_overwrite<unsigned char[]>(bufferSize_);
        readBack_.emplace(bufferSize_);

        std::vector<FileVerification> verifications;
        verifications.reserve(scan.files.size());
        std::int64_t bytesDone = 0;
        for (std::int64_t index = 0; index < fileCount; ++index) {
            const MediaFile& file = scan.files[static_cast<std::size_t>(index)];
            pollCancellation();
            report(Phase::copying, file.relativePath, index, fileCount, bytesDone, totalBytes);

            const auto sourcePath = request_.source / file.relativePath;
            std::vector<std::filesystem::path> copyPaths;
            for (const auto& reelFolder : reelFolders_) {
                copyPaths.push_back(reelFolder / file.relativePath);
            }
            refuseCopiesOntoSource(sourcePath, copyPaths);
            for (const auto& copyPath : copyPaths) {
                createDirectories(copyPath.parent_path());
            }
            const std::string sourceHash = copy(sourcePath, file.filename(), copyPaths);
            applyMetadata(file, copyPaths);

            report(Phase::verifying, file.relativePath, index, fileCount, bytesDone, totalBytes);
            std::vector<DestinationResult> results;
            for (std::size_t k = 0; k < copyPaths.size(); ++k) {
                pollCancellation();
                results.push_back(verify(k, copyPaths[k], sourceHash));
            }
            verifications.push_back(FileVerification{file, sourceHash, std::move(results)});
            bytesDone += file.size;
        }

        report(Phase::writingReport, std::nullopt, fileCount, fileCount, bytesDone, totalBytes);
        OffloadResult result{request_,
                             scan.cameraFormat,
                             std::move(verifications),
                             startedAt,
                             std::chrono::system_clock::now(),
                             scan.unreadableFolders};
        const MHLWriter writer{"corvessa", std::string(DITKitVersion)};
        for (const auto& reelFolder : reelFolders_) {
            try {
                writer.write(result, reelFolder);
            } catch (const std::exception&) {
                // One unwritable hash list must not cost the others or the result.
            }
        }
        report(Phase::done, std::nullopt, fileCount, fileCount, bytesDone, totalBytes);
        return result;
    }

private:
    void report(Phase phase, std::optional<std::string> currentFile, std::int64_t filesCompleted,
                std::int64_t totalFiles, std::int64_t bytesCompleted, std::int64_t totalBytes) {
        if (progress_) {
            progress_(OffloadProgress{phase, std::move(currentFile), filesCompleted, totalFiles,
                                      bytesCompleted, totalBytes});
        }
    }

    void pollCancellation() {
        if (isCancelled_ && isCancelled_()) {
            throw OffloadError::cancelled();
        }
    }

    /// Refuses, before anything is created, a destination whose reel folder
    /// would be on the card, or that holds a finished offload of this reel;
    /// then creates every reel folder and refuses two that are one folder.
    void prepareReelFolders() {
        for (const auto& destination : request_.destinations) {
            reelFolders_.push_back(destination / request_.reelName);
            if (guard_->encloses(reelFolders_.back())) {
                throw OffloadError::destinationNotWritable(destination);
            }
        }
        const std::string hashList = MHLWriter::fileName(request_.reelName);
        for (std::size_t k = 0; k < reelFolders_.size(); ++k) {
            if (somethingStandsAt(reelFolders_[k] / hashList)) {
                throw OffloadError::reelAlreadyOffloaded(request_.destinations[k],
                                                         request_.reelName);
            }
        }
        for (std::size_t k = 0; k < reelFolders_.size(); ++k) {
            try {
                createDirectories(reelFolders_[k]);
            } catch (const FileSystemError&) {
                throw OffloadError::destinationNotWritable(request_.destinations[k]);
            }
        }
        for (std::size_t k = 1; k < reelFolders_.size(); ++k) {
            for (std::size_t earlier = 0; earlier < k; ++earlier) {
                if (SourceGuard::isSameFile(reelFolders_[k], reelFolders_[earlier])) {
                    throw OffloadError::duplicateDestination(request_.destinations[k]);
                }
            }
        }
    }

    /// A link inside a reel folder can still lead a copy path onto the card.
    void refuseCopiesOntoSource(const std::filesystem::path& sourcePath,
                                const std::vector<std::filesystem::path>& copyPaths) {
        for (std::size_t k = 0; k < copyPaths.size(); ++k) {
            if (guard_->encloses(copyPaths[k].parent_path()) ||
                SourceGuard::isSameFile(copyPaths[k], sourcePath)) {
                throw OffloadError::destinationNotWritable(request_.destinations[k]);
            }
        }
    }

    /// Reads the source once; every chunk is hashed once and then written to
    /// each copy in turn. Returns the source digest.
    std::string copy(const std::filesystem::path& sourcePath, const std::string& fileName,
                     const std::vector<std::filesystem::path>& copyPaths) {
        FileDescriptor source(::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC));
        if (!source) {
            throw OffloadError::readFailed(fileName, "could not open");
        }
        ::posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

        // All copies exist, empty, before the first byte is read. What stands
        // at a copy path is unlinked, never removed recursively: a folder
        // there stays and makes the exclusive create fail.
        std::vector<FileDescriptor> copies;
        copies.reserve(copyPaths.size());
        for (const auto& copyPath : copyPaths) {
            ::unlink(copyPath.c_str());
            FileDescriptor copyFile(
                ::open(copyPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (!copyFile) {
                throw OffloadError::writeFailed(copyPath, "could not create file");
            }
            copies.push_back(std::move(copyFile));
        }

        auto hasher = makeHasher(request_.algorithm);
        unsigned char* const buffer = buffer_.get();
        for (;;) {
            pollCancellation();
            const ssize_t count = ::read(source.get(), buffer, bufferSize_);
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw OffloadError::readFailed(fileName, systemMessage(errno));
            }
            if (count == 0) {
                break;
            }
            const auto size = static_cast<std::size_t>(count);
            hasher->update(buffer, size);
            for (std::size_t k = 0; k < copies.size(); ++k) {
                if (!writeAll(copies[k].get(), buffer, size)) {
                    throw OffloadError::writeFailed(copyPaths[k], systemMessage(errno));
                }
            }
        }
        return hasher->finalizeHex();
    }

    /// Failures are ignored: a copy with today's time is still a good copy.
    void applyMetadata(const MediaFile& file, const std::vector<std::filesystem::path>& copyPaths) {
        if (!file.modificationDate) {
            return;
        }
        const struct timespec times[2] = {{0, UTIME_OMIT}, timespecOf(*file.modificationDate)};
        for (const auto& copyPath : copyPaths) {
            ::utimensat(AT_FDCWD, copyPath.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
    }

    DestinationResult verify(std::size_t destinationIndex, const std::filesystem::path& copyPath,
                             const std::string& sourceHash) {
        DestinationResult result{request_.destinations[destinationIndex], copyPath, std::nullopt,
                                 false, std::nullopt};
        try {
            auto hasher = makeHasher(request_.algorithm);
            if (!readBack_->hash(copyPath, *hasher)) {
                throw OffloadError::readFailed(copyPath.filename().string(), "could not open");
            }
            result.readBackHash = hasher->finalizeHex();
            result.matches = *result.readBackHash == sourceHash;
        } catch (const std::runtime_error& error) {
            result.error = error.what();
        }
        return result;
    }

    const OffloadRequest& request_;
    std::size_t bufferSize_;
    const std::function<bool()>& isCancelled_;
    const OffloadEngine::ProgressCallback& progress_;

    std::optional<SourceGuard> guard_;
    std::vector<std::filesystem::path> reelFolders_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::optional<DeviceReadBack> readBack_;
};

} // namespace

OffloadEngine::OffloadEngine(std::size_t bufferSize, std::function<bool()> isCancelled)
    : bufferSize_(bufferSize), isCancelled_(std::move(isCancelled)) {
    if (bufferSize_ == 0) {
        throw std::invalid_argument("OffloadEngine needs a buffer of at least one byte");
    }
}

bool OffloadEngine::isValidReelName(std::string_view reelName) {
    if (reelName.empty() || reelName.front() == '/' ||
        reelName.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        const auto slash = reelName.find('/', start);
        const auto component = reelName.substr(start, slash - start);
        if (component.empty() || component == "." || component == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

OffloadResult OffloadEngine::run(const OffloadRequest& request, const ProgressCallback& progress) {
    if (request.destinations.empty()) {
        throw OffloadError::noDestinations();
    }
    if (!isValidReelName(request.reelName)) {
        throw OffloadError::invalidReelName(request.reelName);
    }
    return OffloadRun(request, bufferSize_, isCancelled_, progress).perform();
}

} // namespace DITKit
