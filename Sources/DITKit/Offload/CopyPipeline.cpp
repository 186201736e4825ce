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

CopyPipeline::Shared::Shared(std::size_t chunkSize) {
    for (std::size_t index = 0; index < ringLength; ++index) {
        ring.push_back(std::make_unique_for_overwrite<unsigned char[]>(chunkSize));
    }
}

CopyPipeline::CopyPipeline(std::size_t chunkSize) : chunkSize_(chunkSize), worker_(chunkSize) {}

void CopyPipeline::waitForTheWorker() {
    Shared& state = shared();
    std::unique_lock lock(state.mutex);
    state.chunkDone.wait(lock, [&] { return state.completed == submitted_; });
}

void CopyPipeline::begin(HashAlgorithm algorithm, std::vector<FileDescriptor> copies) {
    waitForTheWorker();
    Shared& state = shared();
    std::lock_guard lock(state.mutex);
    state.failure.reset();
    state.hasher = makeHasher(algorithm);
    state.copies = std::move(copies);
    state.written.assign(state.copies.size(), 0);
}

unsigned char* CopyPipeline::nextChunk() {
    Shared& state = shared();
    std::unique_lock lock(state.mutex);
    state.chunkDone.wait(lock, [&] { return submitted_ - state.completed < ringLength; });
    return state.ring[submitted_ % ringLength].get();
}

void CopyPipeline::submit(std::size_t size) {
    const unsigned char* chunk = shared().ring[submitted_ % ringLength].get();
    ++submitted_;
    // The future is not kept: the chunk count tells when the work is done.
    worker_.run([chunk, size](Shared& state) {
        state.process(chunk, size);
        std::lock_guard lock(state.mutex);
        ++state.completed;
        state.chunkDone.notify_all();
    });
}

void CopyPipeline::writeHere(std::size_t size) {
    waitForTheWorker();
    shared().process(shared().ring[submitted_ % ringLength].get(), size);
}

std::optional<CopyPipeline::WriteFailure> CopyPipeline::failure() {
    std::lock_guard lock(shared().mutex);
    return shared().failure;
}

CopyPipeline::Written CopyPipeline::finish() {
    waitForTheWorker();
    Shared& state = shared();
    std::lock_guard lock(state.mutex);
    return Written{Digest::fromHex(state.hasher->finalizeHex()), std::move(state.copies),
                   state.failure};
}

void CopyPipeline::Shared::process(const unsigned char* chunk, std::size_t size) {
    {
        std::lock_guard lock(mutex);
        if (failure) {
            return;
        }
    }
    for (std::size_t offset = 0; offset < size; offset += cachePiece) {
        const std::size_t piece = std::min(cachePiece, size - offset);
        hasher->update(chunk + offset, piece);
        for (std::size_t copy = 0; copy < copies.size(); ++copy) {
            if (!writeAll(copies[copy].get(), chunk + offset, piece)) {
                std::lock_guard lock(mutex);
                failure = WriteFailure{copy, errno};
                return;
            }
        }
    }
    // Start putting the chunk on the drive now: the read-back of the copy,
    // on another thread, must first write what is still dirty, and the
    // flush before the hash list has the less left to do. Only a hint: its
    // failure changes nothing.
    for (std::size_t copy = 0; copy < copies.size(); ++copy) {
        (void)::sync_file_range(copies[copy].get(), written[copy], static_cast<off_t>(size),
                                SYNC_FILE_RANGE_WRITE);
        written[copy] += static_cast<off_t>(size);
    }
}

} // namespace DITKit
