#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace DITKit {

/// A digest as its bytes (at most 32: SHA-256), kept in place: an offload
/// holds one per file and per copy, and as bytes they take a quarter of what
/// their text takes on the heap. Shown and compared as lower-case
/// hexadecimal text, which orders and equals as the bytes do.
class Digest {
public:
    static constexpr std::size_t maximumSize = 32;

    /// No bytes (the text "").
    Digest() = default;
    /// The digest whose hexadecimal text (either letter case) is `hex`.
    /// Throws std::invalid_argument when `hex` has an odd length, a character
    /// that is no hexadecimal digit, or more than `maximumSize` bytes.
    static Digest fromHex(std::string_view hex);

    /// The lower-case hexadecimal text, two digits per byte.
    std::string hex() const;
    std::size_t size() const noexcept { return size_; }

    friend bool operator==(const Digest&, const Digest&) = default;

private:
    std::array<std::uint8_t, maximumSize> bytes_{};
    std::uint8_t size_ = 0;
};

} // namespace DITKit
