/*
 * Reads written copies back and compares their digests with the source's. The crew holds one
 * worker per destination, each with its own DeviceReadBack; readBack() hands a copy to its
 * destination's worker and returns a future. The job flushes the copy if the drive is FUSE, closes
 * it, then hashes it by path.
 */
#include "DITKit/Offload/ReadBackCrew.h"

#include "DITKit/Offload/OffloadError.h"
#include "DITKit/Support/FileSystemError.h"

#include <cerrno>
#include <unistd.h>

namespace DITKit {
namespace {

// Failures become a result, not an exception: the throws below serve to build the text that the
// catch stores, so one bad copy does not end the run.
DestinationResult readBackOnce(DeviceReadBack& readBack, const MadeCopy& copy,
                               const DriveReadBack& drive, const std::filesystem::path& destination,
                               const Digest& source, HashAlgorithm algorithm) {
    try {
        // Must come before the hashing. Its answer travels with the digest into the result, and
        // the verdict later refuses matches that were not read from the device.
        const bool fromDevice = drive.prepare();
        auto hasher = makeHasher(algorithm);
        switch (readBack.hash(copy.path, *hasher, drive.device())) {
        case DeviceReadBack::Outcome::read:
            return DestinationResult::readBackAs(Digest::fromHex(hasher->finalizeHex()), source,
                                                 fromDevice);
        case DeviceReadBack::Outcome::couldNotOpen:
            // A failed open alone does not tell a lost drive from a bad file, so the drive is
            // asked before choosing the error.
            if (!drive.driveIsThere()) {
                throw OffloadError::driveGone(destination);
            }
            throw OffloadError::readFailed(copy.path.filename(), "could not open");
        case DeviceReadBack::Outcome::elsewhere:
            throw OffloadError::driveGone(destination);
        }
        throw std::logic_error("unknown read-back outcome");
    } catch (const std::exception& error) {
        return DestinationResult::failed(error.what());
    }
}

} // namespace

ReadBackCrew::ReadBackCrew(std::size_t destinations, std::size_t chunkSize, HashAlgorithm algorithm)
    : algorithm_(algorithm) {
    for (std::size_t k = 0; k < destinations; ++k) {
        // The position is the destination's index, the same one MadeCopy::destination carries.
        workers_.push_back(std::make_unique<OwningWorker<DeviceReadBack>>(chunkSize));
    }
}

std::future<ReadBackOutcome> ReadBackCrew::readBack(MadeCopy copy, DriveReadBack drive,
                                                    std::filesystem::path destination,
                                                    Digest source) {
    // A local copy, so that the job does not refer to the crew itself.
    const HashAlgorithm algorithm = algorithm_;
    // An index outside the crew throws std::out_of_range here, in the caller, and not through the
    // future.
    return workers_.at(copy.destination)
        ->run([copy = std::move(copy), drive = std::move(drive),
               destination = std::move(destination), source,
               algorithm](DeviceReadBack& readBack) mutable {
            // A kernel file system's read-back reads the drive itself (a
            // direct read of dirty pages writes them first), and the whole
            // drive is flushed once before its hash list. A FUSE daemon
            // writes the drive on its own time: its copy is flushed here.
            if (drive.isFuse() && ::fsync(copy.file.get()) != 0) {
                // Saved at once, as later calls may overwrite errno.
                const int code = errno;
                return ReadBackOutcome{DestinationResult::failed(systemMessage(code)), code};
            }
            // The flush above needs the open descriptor, so the file is closed only now, before it
            // is opened again by path.
            copy.file.reset();
            // The error code is set only for a failed flush; a failed read-back is told by the
            // result alone.
            return ReadBackOutcome{
                readBackOnce(readBack, copy, drive, destination, source, algorithm), std::nullopt};
        });
}

} // namespace DITKit
