#pragma once

#include <cstdint>
#include <string>

// Container structures written byte by byte, for the walkers' tests.
namespace BoxBytes {

inline std::string be32(std::uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

inline std::string be64(std::uint64_t value) {
    return be32(std::uint32_t(value >> 32)) + be32(std::uint32_t(value));
}

inline std::string le32(std::uint32_t value) {
    return {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

inline std::string le16(std::uint16_t value) {
    return {char(value), char(value >> 8)};
}

/// A box with a 32-bit size around `payload`.
inline std::string box(const std::string& type, const std::string& payload = {}) {
    return be32(std::uint32_t(8 + payload.size())) + type + payload;
}

/// A ProRes frame of `size` bytes: its size, "icpf" and filler.
inline std::string proResFrame(std::uint32_t size, char fill = 'p') {
    return be32(size) + "icpf" + std::string(size - 8, fill);
}

} // namespace BoxBytes
