#include "DITKit/Offload/OffloadEngine.h"

#include "DITKit/Models/DITKitVersion.h"
#include "DITKit/Offload/CopyPipeline.h"
#include "DITKit/Offload/DestinationDrive.h"
#include "DITKit/Offload/DeviceReadBack.h"
#include "DITKit/Offload/OffloadError.h"
#include "DITKit/Offload/SourceGuard.h"
#include "DITKit/Offload/SourceScanner.h"
#include "DITKit/Reports/MHLWriter.h"
#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/FileSystemError.h"
#include "DITKit/Support/FileWriting.h"
#include "DITKit/Support/NameComparison.h"
#include "DITKit/Support/PathText.h"
#include "DITKit/Support/WorkerThread.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace DITKit {
namespace {

using Phase = OffloadProgress::Phase;

bool somethingStandsAt(const std::filesystem::path& path) {
    struct stat properties {};
    return ::lstat(path.c_str(), &properties) == 0;
}

/// One copy of the current file being written.
struct CopyTarget {
    std::size_t destination;
    std::filesystem::path path;
    FileDescriptor file;
};

/// The read-backs of one destination, with their own buffers and thread,
/// so that every destination reads back at once.
struct DestinationReader {
    explicit DestinationReader(std::size_t chunkSize) : readBack(chunkSize) {}
    DeviceReadBack readBack;
    /// Declared last: joined before the buffers go.
    WorkerThread worker;
};

/// Waits, however the scope is left, until the workers are done with what
/// the scope handed them.
template <typename Wait>
class WaitOnExit {
public:
    explicit WaitOnExit(Wait wait) : wait_(std::move(wait)) {}
    ~WaitOnExit() { wait_(); }
    WaitOnExit(const WaitOnExit&) = delete;
    WaitOnExit& operator=(const WaitOnExit&) = delete;

private:
    Wait wait_;
};

/// What reading the source for its copies found.
struct SourceRead {
    Digest digest;
    /// The bytes read, or the file's size or time afterwards, differ from the scan.
    bool changed = false;
};

/// One offload from the scan to the hash lists: holds the request, the
/// destinations' drives and the buffers that every file of the run reuses.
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
        auto scan = SourceScanner().scan(request_.source);
        const std::int64_t fileCount = scan.fileCount();
        const std::int64_t totalBytes = scan.totalBytes();

        refuseTheCardsOwnHashList(scan);
        guard_.emplace(request_.source);
        prepareDestinations();
        files_ = &scan.files;
        namesWritten_.resize(drives_.size());

        // The run's fixed crew: one worker hashes and writes, one per
        // destination reads back. All are joined when the run ends.
        pipeline_.emplace(bufferSize_);
        for (std::size_t k = 0; k < drives_.size(); ++k) {
            readers_.push_back(std::make_unique<DestinationReader>(bufferSize_));
        }

        verifications_.reserve(scan.files.size());
        std::int64_t bytesDone = 0;
        for (std::int64_t index = 0; index < fileCount; ++index) {
            const MediaFile& file = scan.files[static_cast<std::size_t>(index)];
            pollCancellation();
            report(Phase::copying, file.relativePath, index, fileCount, bytesDone, totalBytes);
            const auto sourcePath = request_.source / file.relativePath;

            // A destination that cannot take this file gets its reason here
            // and no copy; the others go on.
            std::vector<DestinationResult> results;
            for (std::size_t k = 0; k < drives_.size(); ++k) {
                const auto copyPath = drives_[k].reelFolder() / file.relativePath;
                results.emplace_back();
                refuseCopyOntoSource(k, sourcePath, copyPath);
            }
            std::vector<CopyTarget> targets;
            for (std::size_t k = 0; k < drives_.size(); ++k) {
                if (!drives_[k].lost() && !drives_[k].makeFoldersFor(file.relativePath)) {
                    drives_[k].markLost(OffloadError::driveGone(drives_[k].destination()).what());
                }
                if (drives_[k].lost()) {
                    results[k].error = *drives_[k].lost();
                } else {
                    targets.push_back(
                        CopyTarget{k, drives_[k].reelFolder() / file.relativePath, {}});
                }
            }
            const SourceRead source =
                copy(sourcePath, static_cast<std::size_t>(index), targets, results);

            report(Phase::verifying, file.relativePath, index, fileCount, bytesDone, totalBytes);
            verifyAll(file, source, targets, results);
            bytesDone += file.size;
            // The file moves into its result: the run keeps one record per file.
            verifications_.push_back(
                FileVerification{std::move(scan.files[static_cast<std::size_t>(index)]),
                                 source.digest, std::move(results)});
        }

        report(Phase::writingReport, std::nullopt, fileCount, fileCount, bytesDone, totalBytes);
        OffloadResult result{request_,
                             scan.cameraFormat,
                             std::move(verifications_),
                             startedAt,
                             std::chrono::system_clock::now(),
                             scan.unreadableFolders,
                             {}};
        for (const auto& drive : drives_) {
            result.destinationOutcomes.push_back(finish(drive, result));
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

    /// A card file at the top that bears the hash list's name would have its
    /// copy replaced by our list. Letter case is ignored whatever the drives:
    /// on those that ignore it the two names are one file, and this refusal
    /// comes before any drive is looked at.
    void refuseTheCardsOwnHashList(const SourceScanner::ScanResult& scan) const {
        const std::string hashList = MHLWriter::fileName(request_.reelName);
        const auto names = NameComparison::ignoringLetterCase();
        for (const auto& file : scan.files) {
            if (names.same(file.relativePath, hashList)) {
                throw OffloadError::cardHoldsHashList(file.relativePath);
            }
        }
    }

    /// Refuses, before anything is created, a destination whose reel folder
    /// would be on the card, or that holds a finished offload of this reel;
    /// then makes every reel folder and refuses two that are one folder.
    void prepareDestinations() {
        for (const auto& destination : request_.destinations) {
            if (guard_->encloses(destination / request_.reelName)) {
                throw OffloadError::destinationNotWritable(destination);
            }
        }
        const std::string hashList = MHLWriter::fileName(request_.reelName);
        for (const auto& destination : request_.destinations) {
            if (somethingStandsAt(destination / request_.reelName / hashList)) {
                throw OffloadError::reelAlreadyOffloaded(destination, request_.reelName);
            }
        }
        drives_.reserve(request_.destinations.size());
        for (const auto& destination : request_.destinations) {
            drives_.emplace_back(destination, request_.reelName);
        }
        for (std::size_t k = 1; k < drives_.size(); ++k) {
            for (std::size_t earlier = 0; earlier < k; ++earlier) {
                if (SourceGuard::isSameFile(drives_[k].reelFolder(),
                                            drives_[earlier].reelFolder())) {
                    throw OffloadError::duplicateDestination(request_.destinations[k]);
                }
            }
        }
    }

    /// A link inside a reel folder can still lead a copy path onto the card.
    void refuseCopyOntoSource(std::size_t k, const std::filesystem::path& sourcePath,
                              const std::filesystem::path& copyPath) {
        if (guard_->encloses(copyPath.parent_path()) ||
            SourceGuard::isSameFile(copyPath, sourcePath)) {
            throw OffloadError::destinationNotWritable(request_.destinations[k]);
        }
    }

    /// Opens the source without blocking and without following a link: a
    /// FIFO put in a file's place would block the open beyond any cancel.
    FileDescriptor openSource(const std::filesystem::path& sourcePath,
                              const std::string& fileName) const {
        FileDescriptor source(
            ::open(sourcePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        if (!source) {
            throw OffloadError::readFailed(fileName, "could not open");
        }
        struct stat properties {};
        if (::fstat(source.get(), &properties) != 0 || !S_ISREG(properties.st_mode)) {
            throw OffloadError::readFailed(fileName, "not a regular file");
        }
        ::fcntl(source.get(), F_SETFL, ::fcntl(source.get(), F_GETFL) & ~O_NONBLOCK);
        ::posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        return source;
    }

    /// The file of this run whose copy the copy of file `index` would
    /// replace: the same file by device and inode (a destination inside
    /// another), or on a drive that ignores letter case the same name.
    std::optional<std::size_t> collidingFile(const CopyTarget& target, std::size_t index) const {
        const NameComparison& names = drives_[target.destination].names();
        if (names.ignoresLetterCase()) {
            const auto& written = namesWritten_[target.destination];
            const auto found = written.find(names.key((*files_)[index].relativePath));
            if (found != written.end()) {
                return found->second;
            }
        }
        struct stat existing {};
        if (::lstat(target.path.c_str(), &existing) != 0) {
            return std::nullopt;
        }
        const auto written = writtenCopies_.find(identityKey(existing));
        if (written == writtenCopies_.end()) {
            return std::nullopt;
        }
        // The key is a digest of device and inode: make sure it is that copy.
        const auto [earlier, destination] = written->second;
        struct stat copy {};
        const auto copyPath =
            drives_[destination].reelFolder() / verifications_[earlier].file.relativePath;
        if (::lstat(copyPath.c_str(), &copy) == 0 && copy.st_dev == existing.st_dev &&
            copy.st_ino == existing.st_ino) {
            return earlier;
        }
        return std::nullopt;
    }

    /// Makes the empty copy of `target`, unless its path leads to a copy
    /// that this run already wrote: that copy is never replaced, and the
    /// collision is recorded instead. Returns false when no copy was made.
    bool createCopy(CopyTarget& target, std::size_t index, DestinationResult& result) {
        if (const auto earlier = collidingFile(target, index)) {
            result.error =
                OffloadError::nameCollision(target.path, verifications_[*earlier].file.relativePath)
                    .what();
            return false;
        }
        // What stands at a copy path is unlinked, never removed recursively:
        // a folder there stays and makes the exclusive create fail.
        ::unlink(target.path.c_str());
        target.file.reset(
            ::open(target.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!target.file) {
            throw OffloadError::writeFailed(target.path, "could not create file");
        }
        DestinationDrive& drive = drives_[target.destination];
        if (!drive.holds(target.file.get())) {
            // The drive left; the empty file is on whatever took its place.
            target.file.reset();
            ::unlink(target.path.c_str());
            drive.markLost(OffloadError::driveGone(drive.destination()).what());
            result.error = *drive.lost();
            return false;
        }
        struct stat created {};
        ::fstat(target.file.get(), &created);
        writtenCopies_.emplace(identityKey(created),
                               WrittenCopy{static_cast<std::uint32_t>(index),
                                           static_cast<std::uint32_t>(target.destination)});
        if (drive.names().ignoresLetterCase()) {
            namesWritten_[target.destination].emplace(
                drive.names().key((*files_)[index].relativePath), index);
        }
        return true;
    }

    /// Reads the source once; every chunk is hashed once and then written to
    /// each copy in turn. Each copy then gets the source's time and is flushed
    /// to its drive, so the read-back reads what the drive holds and a power
    /// cut cannot take back what is called verified.
    SourceRead copy(const std::filesystem::path& sourcePath, std::size_t index,
                    std::vector<CopyTarget>& targets, std::vector<DestinationResult>& results) {
        const MediaFile& file = (*files_)[index];
        const std::string fileName = file.filename();
        FileDescriptor source = openSource(sourcePath, fileName);

        // All copies exist, empty, before the first byte is read.
        std::vector<const CopyTarget*> open;
        std::vector<int> copies;
        for (auto& target : targets) {
            if (createCopy(target, index, results[target.destination])) {
                open.push_back(&target);
                copies.push_back(target.file.get());
            }
        }

        auto hasher = makeHasher(request_.algorithm);
        std::int64_t bytesRead = 0;
        {
            pipeline_->begin(*hasher, std::move(copies));
            const WaitOnExit drain([this] { pipeline_->finish(); });
            const auto throwOnWriteFailure = [&] {
                if (const auto failed = pipeline_->failure()) {
                    throw OffloadError::writeFailed(open[failed->copy]->path,
                                                    systemMessage(failed->code));
                }
            };
            for (;;) {
                pollCancellation();
                throwOnWriteFailure();
                unsigned char* const chunk = pipeline_->nextChunk();
                const ssize_t count = ::read(source.get(), chunk, bufferSize_);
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
                pipeline_->submit(static_cast<std::size_t>(count));
            }
            pipeline_->finish();
            throwOnWriteFailure();
        }

        // Both times are set: some FUSE file systems ignore a modification
        // time that comes without an access time.
        if (file.modificationDate) {
            const struct timespec times[2] = {file.modificationDate->timespec(),
                                              file.modificationDate->timespec()};
            for (const auto* target : open) {
                ::futimens(target->file.get(), times); // a copy with today's time is still good
            }
        }

        struct stat after {};
        const bool changed = bytesRead != file.size || ::fstat(source.get(), &after) != 0 ||
                             after.st_size != file.size ||
                             (file.modificationDate &&
                              FileTime::fromTimespec(after.st_mtim) != *file.modificationDate);
        return SourceRead{Digest::fromHex(hasher->finalizeHex()), changed};
    }

    /// Flushes every copy of the file to its drive and reads it back, all
    /// destinations at once, each on its own worker. The cancellation is
    /// polled before each read-back is handed over, in destination order.
    void verifyAll(const MediaFile& file, const SourceRead& source,
                   const std::vector<CopyTarget>& targets,
                   std::vector<DestinationResult>& results) {
        std::vector<std::optional<int>> flushFailures(drives_.size());
        {
            const WaitOnExit wait([this] {
                for (const auto& reader : readers_) {
                    reader->worker.waitUntilIdle();
                }
            });
            for (std::size_t k = 0; k < drives_.size(); ++k) {
                pollCancellation();
                const auto target = std::find_if(targets.begin(), targets.end(),
                                                 [k](const auto& t) { return t.destination == k; });
                if (results[k].error || target == targets.end()) {
                    continue;
                }
                if (source.changed) {
                    results[k].error = OffloadError::changedWhileCopied(file.relativePath).what();
                    continue;
                }
                const int fd = target->file.get();
                const std::filesystem::path copy = target->path;
                readers_[k]->worker.post([this, k, fd, copy, &results, &flushFailures, &source] {
                    // The copy is on the drive before it is read back, and
                    // stays there through a power cut.
                    if (::fsync(fd) != 0) {
                        flushFailures[k] = errno;
                        return;
                    }
                    verify(drives_[k], readers_[k]->readBack, copy, results[k], source.digest);
                });
            }
        }
        for (std::size_t k = 0; k < drives_.size(); ++k) {
            if (flushFailures[k]) {
                throw OffloadError::writeFailed(drives_[k].reelFolder() / file.relativePath,
                                                systemMessage(*flushFailures[k]));
            }
        }
    }

    /// Runs on the destination's worker: records every failure, throws none.
    void verify(const DestinationDrive& drive, DeviceReadBack& readBack,
                const std::filesystem::path& copy, DestinationResult& result,
                const Digest& sourceDigest) const {
        try {
            result.readFromDevice = drive.prepareReadBack();
            auto hasher = makeHasher(request_.algorithm);
            switch (readBack.hash(copy, *hasher, drive.device())) {
            case DeviceReadBack::Outcome::read:
                result.readBack = Digest::fromHex(hasher->finalizeHex());
                result.matches = result.readBack == sourceDigest;
                return;
            case DeviceReadBack::Outcome::couldNotOpen:
                throw OffloadError::readFailed(copy.filename(), "could not open");
            case DeviceReadBack::Outcome::elsewhere:
                throw OffloadError::driveGone(drive.destination());
            }
        } catch (const std::exception& error) {
            result.error = error.what();
        }
    }

    /// Flushes the destination's folders and writes its hash list, last, so
    /// that a list on the drive always means the copies are there too.
    DestinationOutcome finish(const DestinationDrive& drive, const OffloadResult& result) const {
        DestinationOutcome outcome{drive.destination(), std::nullopt, std::nullopt};
        if (drive.lost() || !drive.isThere()) {
            outcome.problem =
                drive.lost().value_or(OffloadError::driveGone(drive.destination()).what());
            return outcome;
        }
        try {
            drive.syncFolders();
            const MHLWriter writer{"corvessa", std::string(DITKitVersion)};
            const auto list = writer.write(result, drive.reelFolder());
            struct stat properties {};
            if (::stat(list.c_str(), &properties) != 0 || properties.st_dev != drive.device()) {
                outcome.problem = OffloadError::driveGone(drive.destination()).what();
                return outcome;
            }
            outcome.hashList = list;
        } catch (const std::exception& error) {
            // One unwritable hash list must not cost the others or the result.
            outcome.problem = "No hash list was written to " + plainPathText(drive.destination()) +
                              ": " + error.what();
        }
        return outcome;
    }

    const OffloadRequest& request_;
    std::size_t bufferSize_;
    const std::function<bool()>& isCancelled_;
    const OffloadEngine::ProgressCallback& progress_;

    std::optional<SourceGuard> guard_;
    std::vector<DestinationDrive> drives_;
    const std::vector<MediaFile>* files_ = nullptr;
    /// The files done so far.
    std::vector<FileVerification> verifications_;
    /// Every copy this run wrote, by a digest of its device and inode.
    struct WrittenCopy {
        std::uint32_t file;
        std::uint32_t destination;
    };
    static std::uint64_t identityKey(const struct stat& properties) {
        return static_cast<std::uint64_t>(properties.st_dev) * 0x9E3779B97F4A7C15u ^
               static_cast<std::uint64_t>(properties.st_ino);
    }
    std::unordered_map<std::uint64_t, WrittenCopy> writtenCopies_;
    /// Per destination that ignores letter case: its copies' relative paths
    /// as the drive compares them, with their files' indexes.
    std::vector<std::unordered_map<std::string, std::size_t>> namesWritten_;
    std::optional<CopyPipeline> pipeline_;
    std::vector<std::unique_ptr<DestinationReader>> readers_;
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
