#pragma once

#include <cstddef>
#include <string>

namespace DITKit {

/// The one interface of the engine for incremental digests: feed the bytes
/// in order, then read the lower-case hexadecimal digest.
class StreamingHasher {
public:
    virtual ~StreamingHasher() = default;

    /// Feeds the next `size` bytes; zero bytes change nothing.
    virtual void update(const void* data, std::size_t size) = 0;

    /// The digest of everything fed so far. Leaves the running state as it
    /// was, so a second call gives the same text.
    virtual std::string finalizeHex() const = 0;
};

} // namespace DITKit
