#pragma once

#include "DITKit/Hashing/StreamingHasher.h"
#include "DITKit/Support/WorkerThread.h"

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
/// the reads run ahead of the writes, yet memory stays fixed.
class CopyPipeline {
public:
    /// A write that failed: the index of the copy (as handed to `begin`) and errno.
    struct WriteFailure {
        std::size_t copy;
        int code;
    };

    /// `chunkSize` is the size of every read of the source.
    explicit CopyPipeline(std::size_t chunkSize);

    /// Starts a file: its hasher, and its open copies, written in this order.
    void begin(StreamingHasher& hasher, std::vector<int> copies);
    /// A free chunk of the ring to read into; waits while every chunk is in use.
    unsigned char* nextChunk();
    /// Hands the chunk from `nextChunk`, holding `size` bytes, to the worker.
    void submit(std::size_t size);
    /// Waits until every chunk handed over is hashed and written.
    void finish();
    /// The first write that failed since `begin`; no later chunk is written.
    std::optional<WriteFailure> failure();

private:
    void process(const unsigned char* chunk, std::size_t size);

    static constexpr std::size_t ringLength = 3;

    std::size_t chunkSize_;
    std::vector<std::unique_ptr<unsigned char[]>> ring_;
    std::size_t submitted_ = 0;

    std::mutex mutex_;
    std::condition_variable chunkDone_;
    std::size_t completed_ = 0;
    std::optional<WriteFailure> failure_;

    // Used by the worker alone while a file is copied.
    StreamingHasher* hasher_ = nullptr;
    std::vector<int> copies_;
    std::vector<off_t> written_;

    /// Last, so that it is joined before the ring goes.
    WorkerThread worker_;
};

} // namespace DITKit
