#pragma once

#include "DITKit/Hashing/Digest.h"
#include "DITKit/Hashing/HashAlgorithm.h"
#include "DITKit/Models/MediaFile.h"
#include "DITKit/Offload/CopyPipeline.h"
#include "DITKit/Offload/WrittenCopies.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace DITKit {

/// Reads one card file once and writes every chunk to all its copies, hashing
/// it once on the way.
class SourceCopier {
public:
    /// `chunkSize` is the size of every read of the source; `pollCancellation`
    /// throws OffloadError::cancelled when the run is to stop.
    SourceCopier(HashAlgorithm algorithm, std::size_t chunkSize,
                 std::function<void()> pollCancellation);

    struct Copied {
        /// Of the bytes read.
        Digest digest;
        /// The bytes read, or the file's size or time afterwards, differ from the scan.
        bool changed = false;
        /// The copies written, still open, in destination order.
        std::vector<MadeCopy> copies;
    };

    struct Options {
        /// A cancel inside the copy unlinks the copies begun: the run has not
        /// said yet that it copies this file.
        bool removeCopiesOnCancel = false;
    };

    /// Opens the card file at `path` for reading, without blocking and
    /// without following a link: a FIFO put in a file's place would block
    /// the open beyond any cancel. Throws OffloadError::readFailed.
    static FileDescriptor open(const std::filesystem::path& path, const MediaFile& file);

    /// Copies `file`, open as `source`, into `copies` (made empty, in
    /// destination order) and gives each the source's modification time.
    /// Polls before every read. Throws OffloadError (readFailed, writeFailed,
    /// cancelled); what was written stays, except as `options` say.
    Copied copy(const FileDescriptor& source, const MediaFile& file, std::vector<MadeCopy> copies,
                Options options);

private:
    HashAlgorithm algorithm_;
    std::size_t chunkSize_;
    std::function<void()> pollCancellation_;
    CopyPipeline pipeline_;
};

} // namespace DITKit
