#include "DITKit/Offload/OffloadEngine.h"

#include "DITKit/Offload/HashListStep.h"
#include "DITKit/Offload/OffloadError.h"
#include "DITKit/Offload/OffloadGuards.h"
#include "DITKit/Offload/ReadBackCrew.h"
#include "DITKit/Offload/SourceCopier.h"
#include "DITKit/Offload/SourceGuard.h"
#include "DITKit/Offload/SourceScanner.h"
#include "DITKit/Offload/WrittenCopies.h"
#include "DITKit/Support/FileSystemError.h"

#include <future>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace DITKit {
namespace {

using Phase = OffloadProgress::Phase;

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const OffloadError& offloadError) {
        return offloadError.kind() == OffloadError::Case::cancelled;
    } catch (...) {
        return false;
    }
}

/// A file whose copies are being read back, while the next file is copied.
struct FileInFlight {
    std::size_t index = 0;
    /// One per destination: a failure recorded already, or the place of a
    /// read-back's result.
    std::vector<DestinationResult> results;
    struct ReadBack {
        std::size_t destination;
        std::filesystem::path copy;
        std::future<ReadBackOutcome> outcome;
    };
    std::vector<ReadBack> readBacks;
};

/// One offload, in its steps: the scan; the guards, which refuse before
/// anything is written; per file, the copies made (never over one this run
/// wrote), the source read once into all of them, and the copies read back
/// on the destinations' workers while the next file is copied; then per
/// destination one flush and the hash list.
///
/// Reports follow the files one after another: a file's `copying` report
/// comes once the file before it has its result, even where its copy
/// started earlier. A cancel inside such an early copy removes it, so that
/// what stays is what the reports said.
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
        totalFiles_ = scan.fileCount();
        totalBytes_ = scan.totalBytes();

        refuseTheCardsOwnHashList(scan, request_.reelName);
        SourceGuard card(request_.source);
        std::vector<DestinationDrive> drives = prepareDestinations(request_, card);

        // The scan's files move into their results: one record per file.
        std::vector<FileVerification> files;
        files.reserve(scan.files.size());
        for (auto& file : scan.files) {
            files.push_back(FileVerification{std::move(file), {}, {}});
        }
        scan.files = {};

        copyEveryFile(drives, card, files);

        report(Phase::writingReport, std::nullopt, totalFiles_, totalFiles_, bytesDone_,
               totalBytes_);
        OffloadResult result{request_,
                             scan.cameraFormat,
                             std::move(files),
                             startedAt,
                             std::chrono::system_clock::now(),
                             std::move(scan.unreadableFolders),
                             {}};
        for (const auto& drive : drives) {
            result.destinationOutcomes.push_back(finishDestination(drive, result));
        }
        report(Phase::done, std::nullopt, totalFiles_, totalFiles_, bytesDone_, totalBytes_);
        return result;
    }

private:
    /// What the copying of the files works with, one for the run.
    struct Copying {
        std::vector<DestinationDrive>& drives;
        SourceGuard& card;
        std::vector<FileVerification>& files;
        WrittenCopies written;
        SourceCopier copier;
        ReadBackCrew readBacks;
    };

    /// What starting a file gave: its results so far and its copy.
    struct StartedFile {
        std::vector<DestinationResult> results;
        SourceCopier::Copied copied;
    };

    /// Copies every file and reads its copies back. The copying's workers,
    /// its buffers and its record of the copies made go when it returns:
    /// the hash lists need the files' records alone.
    void copyEveryFile(std::vector<DestinationDrive>& drives, SourceGuard& card,
                       std::vector<FileVerification>& files) {
        Copying copying{
            drives,
            card,
            files,
            WrittenCopies(files.size(), drives.size()),
            SourceCopier(request_.algorithm, bufferSize_, [this] { pollCancellation(); }),
            ReadBackCrew(drives.size(), bufferSize_, request_.algorithm)};
        std::optional<FileInFlight> inFlight;
        for (std::size_t index = 0; index < files.size(); ++index) {
            pollCancellation();
            if (!inFlight) {
                reportFile(Phase::copying, files[index]);
            }
            auto copied = startFile(copying, index, inFlight);
            if (inFlight) {
                finishFile(files, std::move(*inFlight));
                inFlight.reset();
                reportFile(Phase::copying, files[index]);
            }
            reportFile(Phase::verifying, files[index]);
            inFlight = startReadBacks(copying, index, std::move(copied));
        }
        if (inFlight) {
            finishFile(files, std::move(*inFlight));
        }
    }

    void report(Phase phase, std::optional<std::string> currentFile, std::int64_t filesCompleted,
                std::int64_t totalFiles, std::int64_t bytesCompleted, std::int64_t totalBytes) {
        if (progress_) {
            progress_(OffloadProgress{phase, std::move(currentFile), filesCompleted, totalFiles,
                                      bytesCompleted, totalBytes});
        }
    }

    void reportFile(Phase phase, const FileVerification& file) {
        report(phase, file.file.relativePath, filesDone_, totalFiles_, bytesDone_, totalBytes_);
    }

    void pollCancellation() {
        if (isCancelled_ && isCancelled_()) {
            throw OffloadError::cancelled();
        }
    }

    /// Makes the copies of file `index` and copies it. A failure while the
    /// file before it is still read back waits for that file's result and
    /// its `copying` report, so the run ends at the failing file; a cancel
    /// there leaves no trace of this file.
    StartedFile startFile(Copying& copying, std::size_t index,
                          std::optional<FileInFlight>& inFlight) {
        const bool early = inFlight.has_value();
        StartedFile started{std::vector<DestinationResult>(copying.drives.size()), {}};
        try {
            const auto& file = copying.files[index].file;
            const auto source = request_.source / file.relativePath;
            const FileDescriptor input = SourceCopier::open(source, file);
            auto copies = makeCopies(copying, index, source, started.results);
            started.copied = copying.copier.copy(input, file, std::move(copies),
                                                 {.removeCopiesOnCancel = early});
        } catch (...) {
            if (early && !isCancellation(std::current_exception())) {
                finishFile(copying.files, std::move(*inFlight));
                inFlight.reset();
                reportFile(Phase::copying, copying.files[index]);
            }
            throw;
        }
        copying.files[index].sourceDigest = started.copied.digest;
        // A kernel file system's copy is read back by its name: closed now,
        // it keeps nothing of an unplugged drive open.
        for (auto& copy : started.copied.copies) {
            if (!copying.drives[copy.destination].readBack().isFuse()) {
                copy.file.reset();
            }
        }
        return started;
    }

    /// The empty copies of file `index`, in destination order. A destination
    /// that cannot take it gets its reason in `results` and no copy.
    std::vector<MadeCopy> makeCopies(Copying& copying, std::size_t index,
                                     const std::filesystem::path& source,
                                     std::vector<DestinationResult>& results) {
        const std::string& relativePath = copying.files[index].file.relativePath;
        // A link inside a reel folder can still lead a copy's folder onto the
        // card; each folder is looked at once.
        for (std::size_t k = 0; k < copying.drives.size(); ++k) {
            const DestinationDrive& drive = copying.drives[k];
            if (!drive.lost() && !drive.hasFolderFor(relativePath) &&
                copying.card.encloses((drive.reelFolder() / relativePath).parent_path())) {
                throw OffloadError::destinationOnCard(request_.destinations[k]);
            }
        }
        std::vector<MadeCopy> copies;
        for (std::size_t k = 0; k < copying.drives.size(); ++k) {
            DestinationDrive& drive = copying.drives[k];
            if (!drive.lost() && !drive.makeFoldersFor(relativePath)) {
                drive.markLost(OffloadError::driveGone(drive.destination()).what());
            }
            if (drive.lost()) {
                results[k] = DestinationResult::failed(*drive.lost());
                continue;
            }
            auto made = copying.written.make(k, drive, drive.reelFolder() / relativePath, index,
                                             relativePath, source);
            if (made.cardFileThere) {
                // Refused before any copy of this file: the ones made are empty.
                for (const auto& copy : copies) {
                    ::unlink(copy.path.c_str());
                }
                throw OffloadError::destinationOnCard(request_.destinations[k]);
            }
            if (made.collidesWith) {
                results[k] = DestinationResult::failed(
                    OffloadError::nameCollision(drive.reelFolder() / relativePath,
                                                copying.files[*made.collidesWith].file.relativePath)
                        .what());
            } else if (made.driveGone) {
                drive.markLost(OffloadError::driveGone(drive.destination()).what());
                results[k] = DestinationResult::failed(*drive.lost());
            } else {
                copies.push_back(std::move(*made.copy));
            }
        }
        return copies;
    }

    /// Hands every copy of file `index` to its destination's read-back, in
    /// destination order, polling before each.
    FileInFlight startReadBacks(Copying& copying, std::size_t index, StartedFile started) {
        FileInFlight flight{index, std::move(started.results), {}};
        std::vector<std::optional<MadeCopy>> copies(copying.drives.size());
        for (auto& copy : started.copied.copies) {
            copies[copy.destination].emplace(std::move(copy));
        }
        for (std::size_t k = 0; k < copying.drives.size(); ++k) {
            pollCancellation();
            if (!copies[k]) {
                continue;
            }
            if (started.copied.changed) {
                flight.results[k] = DestinationResult::failed(
                    OffloadError::changedWhileCopied(copying.files[index].file.relativePath)
                        .what());
                continue;
            }
            auto path = copies[k]->path;
            auto outcome =
                copying.readBacks.readBack(std::move(*copies[k]), copying.drives[k].readBack(),
                                           request_.destinations[k], started.copied.digest);
            flight.readBacks.push_back({k, std::move(path), std::move(outcome)});
        }
        return flight;
    }

    /// Waits for the file's read-backs and records its result. A copy that
    /// could not be flushed to its drive ends the run.
    void finishFile(std::vector<FileVerification>& files, FileInFlight flight) {
        std::optional<std::pair<std::filesystem::path, int>> flushFailure;
        for (auto& readBack : flight.readBacks) {
            auto outcome = readBack.outcome.get();
            if (outcome.flushFailure && !flushFailure) {
                flushFailure.emplace(readBack.copy, *outcome.flushFailure);
            }
            flight.results[readBack.destination] = std::move(outcome.result);
        }
        if (flushFailure) {
            throw OffloadError::writeFailed(flushFailure->first,
                                            systemMessage(flushFailure->second));
        }
        FileVerification& file = files[flight.index];
        file.destinations = std::move(flight.results);
        bytesDone_ += file.file.size;
        ++filesDone_;
    }

    const OffloadRequest& request_;
    std::size_t bufferSize_;
    const std::function<bool()>& isCancelled_;
    const OffloadEngine::ProgressCallback& progress_;

    std::int64_t totalFiles_ = 0;
    std::int64_t totalBytes_ = 0;
    std::int64_t filesDone_ = 0;
    std::int64_t bytesDone_ = 0;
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
