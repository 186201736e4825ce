#pragma once

#include "DITKit/Hashing/StreamingHasher.h"

#include <array>
#include <cstdint>

namespace DITKit {

/// The streaming state of XXH64, the published 64-bit xxHash algorithm.
/// Whole 32-byte stripes are processed straight from the caller's bytes;
/// only an incomplete stripe is kept in `mem`, so an update never allocates.
class XXH64Hasher final : public StreamingHasher {
public:
    explicit XXH64Hasher(std::uint64_t seed = 0) noexcept;

    void update(const void* data, std::size_t size) override;
    std::string finalizeHex() const override;

    /// The digest as a number (what `finalizeHex` writes in base 16).
    std::uint64_t digest() const noexcept;

private:
    std::uint64_t v1;
    std::uint64_t v2;
    std::uint64_t v3;
    std::uint64_t v4;
    std::array<unsigned char, 32> mem{};
    std::size_t memSize = 0;
    std::uint64_t totalLen = 0;
    std::uint64_t seed;
};

} // namespace DITKit
