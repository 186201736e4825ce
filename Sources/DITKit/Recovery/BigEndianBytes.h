#pragma once

#include <cstdint>
#include <string>

// Integers written most significant byte first, as movie boxes store them.
namespace DITKit {

inline void appendBigEndian32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>(value >> shift));
    }
}

inline void appendBigEndian64(std::string& out, std::uint64_t value) {
    appendBigEndian32(out, static_cast<std::uint32_t>(value >> 32));
    appendBigEndian32(out, static_cast<std::uint32_t>(value));
}

/// The 16-byte header of a media-data box with a 64-bit size (size field 1).
inline std::string largeMdatHeader(std::uint64_t payloadBytes) {
    std::string header{'\0', '\0', '\0', '\1', 'm', 'd', 'a', 't'};
    appendBigEndian64(header, payloadBytes + 16);
    return header;
}

} // namespace DITKit
