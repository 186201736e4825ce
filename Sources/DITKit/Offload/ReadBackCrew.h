#pragma once

#include "DITKit/Hashing/Digest.h"
#include "DITKit/Hashing/HashAlgorithm.h"
#include "DITKit/Offload/DestinationDrive.h"
#include "DITKit/Offload/DeviceReadBack.h"
#include "DITKit/Offload/WrittenCopies.h"
#include "DITKit/OffloadRecords/OffloadResult.h"
#include "DITKit/Support/OwningWorker.h"

#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace DITKit {

/// What the read-back of one copy came to.
struct ReadBackOutcome {
    DestinationResult result;
    /// The errno of the flush before the read-back, where it failed (FUSE
    /// drives): the copy may not be on the drive at all.
    std::optional<int> flushFailure;
};

/// The read-backs of a run: one worker per destination, each with its own
/// buffers, so that every destination reads back at once.
class ReadBackCrew {
public:
    ReadBackCrew(std::size_t destinations, std::size_t chunkSize, HashAlgorithm algorithm);

    /// Reads `copy` back from its drive on the worker of its destination,
    /// after the read-backs handed to it before, and compares it with the
    /// card's digest. Every failure comes as a recorded result; a FUSE
    /// drive's copy is first flushed and its drive's cache emptied.
    std::future<ReadBackOutcome> readBack(MadeCopy copy, DriveReadBack drive,
                                          std::filesystem::path destination, Digest source);

private:
    HashAlgorithm algorithm_;
    std::vector<std::unique_ptr<OwningWorker<DeviceReadBack>>> workers_;
};

} // namespace DITKit
