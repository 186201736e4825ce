#pragma once

#include "DITKit/OffloadRecords/OffloadProgress.h"
#include "DITKit/OffloadRecords/OffloadRequest.h"
#include "DITKit/OffloadRecords/OffloadResult.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace DITKit {

/// Offloads a camera card: copies every file once to all destinations while
/// hashing it, reads every copy back from its device and hashes it again,
/// and writes a hash list into every reel folder. Synchronous; progress and
/// cancellation polls happen on the calling thread.
class OffloadEngine {
public:
    using ProgressCallback = std::function<void(const OffloadProgress&)>;

    /// `bufferSize` (at least 1) is the size of the copy buffer and of every
    /// read of a source; read-backs round it up to the direct-I/O alignment.
    /// `isCancelled` must be safe to call while another thread sets what it reads.
    OffloadEngine(std::size_t bufferSize, std::function<bool()> isCancelled);

    const std::function<bool()>& isCancelled() const noexcept { return isCancelled_; }
    void setIsCancelled(std::function<bool()> isCancelled) {
        isCancelled_ = std::move(isCancelled);
    }

    /// Runs one offload. A run that returns has reported scanning, copying and
    /// verifying for each file, writingReport and done (2N + 3 reports). A
    /// verification mismatch or an unreadable copy is recorded in the result;
    /// every other failure throws (OffloadError, or FileSystemError passed
    /// through) and leaves what was written in place, without hash lists.
    OffloadResult run(const OffloadRequest& request, const ProgressCallback& progress);

    /// One or more folder names joined by "/", none empty, "." or "..", no NUL.
    static bool isValidReelName(std::string_view reelName);

private:
    std::size_t bufferSize_;
    std::function<bool()> isCancelled_;
};

} // namespace DITKit
