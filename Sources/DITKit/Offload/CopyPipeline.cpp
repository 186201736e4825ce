#include "DITKit/Offload/CopyPipeline.h"

#include "DITKit/Support/FileWriting.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace DITKit {
namespace {

// Each piece is hashed and then written to every copy while it is still in
// the core's cache: a whole chunk of several MiB would have left it by then.
constexpr std::size_t cachePiece = 64 * 1024;

} // namespace

CopyPipeline::CopyPipeline(std::size_t chunkSize) : chunkSize_(chunkSize) {
    for (std::size_t index = 0; index < ringLength; ++index) {
        ring_.push_back(std::make_unique_for_overwrite<unsigned char[]>(chunkSize_));
    }
}

void CopyPipeline::begin(StreamingHasher& hasher, std::vector<int> copies) {
    finish();
    std::lock_guard lock(mutex_);
    failure_.reset();
    hasher_ = &hasher;
    copies_ = std::move(copies);
    written_.assign(copies_.size(), 0);
}

unsigned char* CopyPipeline::nextChunk() {
    std::unique_lock lock(mutex_);
    chunkDone_.wait(lock, [this] { return submitted_ - completed_ < ringLength; });
    return ring_[submitted_ % ringLength].get();
}

void CopyPipeline::submit(std::size_t size) {
    const unsigned char* chunk = ring_[submitted_ % ringLength].get();
    ++submitted_;
    worker_.post([this, chunk, size] {
        process(chunk, size);
        std::lock_guard lock(mutex_);
        ++completed_;
        chunkDone_.notify_all();
    });
}

void CopyPipeline::finish() {
    worker_.waitUntilIdle();
}

std::optional<CopyPipeline::WriteFailure> CopyPipeline::failure() {
    std::lock_guard lock(mutex_);
    return failure_;
}

void CopyPipeline::process(const unsigned char* chunk, std::size_t size) {
    {
        std::lock_guard lock(mutex_);
        if (failure_) {
            return;
        }
    }
    for (std::size_t offset = 0; offset < size; offset += cachePiece) {
        const std::size_t piece = std::min(cachePiece, size - offset);
        hasher_->update(chunk + offset, piece);
        for (std::size_t copy = 0; copy < copies_.size(); ++copy) {
            if (!writeAll(copies_[copy], chunk + offset, piece)) {
                std::lock_guard lock(mutex_);
                failure_ = WriteFailure{copy, errno};
                return;
            }
        }
    }
    // Start putting the chunk on the drives now, so that the flush before the
    // read-back has only the last chunks left to wait for.
    for (std::size_t copy = 0; copy < copies_.size(); ++copy) {
        ::sync_file_range(copies_[copy], written_[copy], static_cast<off_t>(size),
                          SYNC_FILE_RANGE_WRITE);
        written_[copy] += static_cast<off_t>(size);
    }
}

} // namespace DITKit
