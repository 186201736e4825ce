#pragma once

#include "DITKit/Hashing/Digest.h"
#include "DITKit/Hashing/HashAlgorithm.h"
#include "DITKit/Support/FileDescriptor.h"
#include "DITKit/Support/OwningWorker.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace DITKit {

/// The copy loop of one file with its three parts overlapped: while the
/// calling thread reads the next chunk of the source, one worker hashes the
/// chunk before it and writes it to every copy. A small ring of chunks lets
/// the reads run ahead of the writes, yet memory stays fixed. The open
/// copies belong to the pipeline while it writes them: however the caller
/// leaves a file, nothing closes a copy under a write.
class CopyPipeline {
public:
    /// A write that failed: the index of the copy (as handed to `begin`) and errno.
    struct WriteFailure {
        std::size_t copy;
        int code;
    };

    /// What one file's copy gave once every chunk is written.
    struct Written {
        /// Of every byte handed over.
        Digest digest;
        /// The copies, still open, in the order handed to `begin`.
        std::vector<FileDescriptor> copies;
        std::optional<WriteFailure> failure;
    };

    /// `chunkSize` is the size of every read of the source.
    explicit CopyPipeline(std::size_t chunkSize);

    /// Starts a file: its digest and its open copies, written in this order.
    /// Copies of an earlier file still held are closed once written.
    void begin(HashAlgorithm algorithm, std::vector<FileDescriptor> copies);
    /// A free chunk of the ring to read into; waits while every chunk is in use.
    unsigned char* nextChunk();
    /// Hands the chunk from `nextChunk`, holding `size` bytes, to the worker.
    void submit(std::size_t size);
    /// Hashes and writes the chunk from `nextChunk`, holding `size` bytes, on
    /// the calling thread, for a file that is this one chunk: handing it to
    /// the worker would only cost two thread switches.
    void writeHere(std::size_t size);
    /// The first write that failed since `begin`; no later chunk is written.
    std::optional<WriteFailure> failure();
    /// Waits until every chunk handed over is hashed and written, and hands
    /// the file's digest and copies back.
    Written finish();

private:
    /// Everything the worker touches: its thread is joined before this goes.
    struct Shared {
        explicit Shared(std::size_t chunkSize);
        void process(const unsigned char* chunk, std::size_t size);

        std::vector<std::unique_ptr<unsigned char[]>> ring;
        std::mutex mutex;
        std::condition_variable chunkDone;
        std::size_t completed = 0;
        std::optional<WriteFailure> failure;
        // Set by `begin` while the worker is idle, then the worker's alone.
        std::unique_ptr<StreamingHasher> hasher;
        std::vector<FileDescriptor> copies;
        std::vector<off_t> written;
    };

    static constexpr std::size_t ringLength = 3;

    Shared& shared() { return worker_.state(); }
    void waitForTheWorker();

    std::size_t chunkSize_;
    std::size_t submitted_ = 0;
    OwningWorker<Shared> worker_;
};

} // namespace DITKit
