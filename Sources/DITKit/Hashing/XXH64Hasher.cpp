/*
 * Computes XXH64 over bytes that arrive in pieces of any size. Four accumulators take whole
 * 32-byte stripes, while mem carries the bytes short of a stripe from one update to the next. The
 * digest merges the accumulators, the total length and that tail in local variables, so feeding
 * can go on afterwards.
 */
#include "DITKit/Hashing/XXH64Hasher.h"

#include "DITKit/Support/HexText.h"

#include <bit>
#include <cstring>

namespace DITKit {
namespace {

// The five primes of the XXH64 specification.
constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t prime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t prime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t prime5 = 0x27D4EB2F165667C5ULL;

static_assert(std::endian::native == std::endian::little,
              "lanes are read as little-endian words with memcpy");

// memcpy keeps unaligned reads defined; compilers turn it into one load.
inline std::uint64_t read64(const unsigned char* p) noexcept {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline std::uint32_t read32(const unsigned char* p) noexcept {
    std::uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

/// The lane step: mixes one 8-byte lane into its accumulator.
inline std::uint64_t round(std::uint64_t accumulator, std::uint64_t lane) noexcept {
    accumulator += lane * prime2;
    accumulator = std::rotl(accumulator, 31);
    return accumulator * prime1;
}

/// Folds one accumulator into the converged hash (finish of a long input).
inline std::uint64_t mergeRound(std::uint64_t hash, std::uint64_t accumulator) noexcept {
    hash ^= round(0, accumulator);
    return hash * prime1 + prime4;
}

} // namespace

// The sums wrap modulo 2^64, as the algorithm expects; with seed 0, v4 starts at 2^64 - prime1.
XXH64Hasher::XXH64Hasher(std::uint64_t seedValue) noexcept
    : v1(seedValue + prime1 + prime2), v2(seedValue + prime2), v3(seedValue),
      v4(seedValue - prime1), seed(seedValue) {}

void XXH64Hasher::update(const void* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    auto input = static_cast<const unsigned char*>(data);
    const unsigned char* const end = input + size;
    totalLen += size;

    // Too little for a stripe: with 10 bytes held, 21 more make 31 and are only stored, while 22
    // more make 32 and go on to the lanes.
    if (memSize + size < mem.size()) {
        std::memcpy(mem.data() + memSize, input, size);
        memSize += size;
        return;
    }

    // The four lanes live in registers for the stripe loop and are stored
    // back once; this loop is the offload's per-byte cost.
    std::uint64_t a = v1, b = v2, c = v3, d = v4;
    if (memSize > 0) {
        // The early return above did not apply, so the input holds at least `fill` bytes. With 10
        // held and 100 new bytes, 22 complete the stripe, 64 pass through the loop below as two
        // stripes and 14 stay in mem.
        const std::size_t fill = mem.size() - memSize;
        std::memcpy(mem.data() + memSize, input, fill);
        input += fill;
        a = round(a, read64(mem.data()));
        b = round(b, read64(mem.data() + 8));
        c = round(c, read64(mem.data() + 16));
        d = round(d, read64(mem.data() + 24));
        memSize = 0;
    }
    while (end - input >= 32) {
        a = round(a, read64(input));
        b = round(b, read64(input + 8));
        c = round(c, read64(input + 16));
        d = round(d, read64(input + 24));
        input += 32;
    }
    v1 = a, v2 = b, v3 = c, v4 = d;

    // Between 0 and 31 bytes remain, so mem is never full between calls and the next `fill` is at
    // least 1.
    memSize = static_cast<std::size_t>(end - input);
    std::memcpy(mem.data(), input, memSize);
}

std::uint64_t XXH64Hasher::digest() const noexcept {
    std::uint64_t hash;
    // v1 to v4 have taken in data only once 32 bytes have arrived in total. A shorter input lies
    // wholly in mem, and its hash starts from the seed.
    if (totalLen >= 32) {
        hash = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
        hash = mergeRound(hash, v1);
        hash = mergeRound(hash, v2);
        hash = mergeRound(hash, v3);
        hash = mergeRound(hash, v4);
    } else {
        hash = seed + prime5;
    }
    hash += totalLen;

    // The tail is taken in steps of 8, then 4, then 1 byte, and the order matters to the result:
    // 15 bytes give one 8-byte word, one 4-byte word and three single bytes.
    const unsigned char* p = mem.data();
    const unsigned char* const end = p + memSize;
    for (; end - p >= 8; p += 8) {
        hash ^= round(0, read64(p));
        hash = std::rotl(hash, 27) * prime1 + prime4;
    }
    if (end - p >= 4) {
        hash ^= static_cast<std::uint64_t>(read32(p)) * prime1;
        hash = std::rotl(hash, 23) * prime2 + prime3;
        p += 4;
    }
    for (; p < end; ++p) {
        hash ^= static_cast<std::uint64_t>(*p) * prime5;
        hash = std::rotl(hash, 11) * prime1;
    }

    // Avalanche: every input bit affects every output bit.
    hash ^= hash >> 33;
    hash *= prime2;
    hash ^= hash >> 29;
    hash *= prime3;
    hash ^= hash >> 32;
    return hash;
}

std::string XXH64Hasher::finalizeHex() const {
    return hexText(digest());
}

} // namespace DITKit
