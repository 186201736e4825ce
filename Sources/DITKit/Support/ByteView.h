#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>

namespace DITKit {

/// A run of bytes read at offsets that are checked against its end: a read
/// that would leave the bytes (a negative offset, a count past the end, an
/// offset sum beyond 64 bits) is absent, never a read beyond them. Container
/// walkers read their headers through it, whatever a file claims about its
/// own sizes. It holds no bytes of its own.
class ByteView {
public:
    constexpr ByteView() noexcept = default;
    constexpr explicit ByteView(std::string_view bytes) noexcept : bytes_(bytes) {}

    constexpr std::int64_t size() const noexcept {
        return static_cast<std::int64_t>(bytes_.size());
    }

    /// True when `count` bytes from `offset` lie inside.
    constexpr bool holds(std::int64_t offset, std::int64_t count) const noexcept {
        return offset >= 0 && count >= 0 && offset <= size() && count <= size() - offset;
    }

    /// The `count` bytes at `offset`.
    std::optional<std::string_view> bytes(std::int64_t offset, std::int64_t count) const noexcept;

    /// The bytes from `offset` to the end.
    std::optional<ByteView> from(std::int64_t offset) const noexcept;

    /// True when the bytes at `offset` are `expected` (a box type, a key prefix).
    bool holdsAt(std::int64_t offset, std::string_view expected) const noexcept;

    /// The unsigned integer stored at `offset`, most significant byte first
    /// (MP4 boxes, MXF keys and lengths).
    template <std::unsigned_integral Integer>
    std::optional<Integer> bigEndian(std::int64_t offset) const noexcept {
        return integer<Integer>(offset, true);
    }

    /// The unsigned integer stored at `offset`, least significant byte first (RIFF).
    template <std::unsigned_integral Integer>
    std::optional<Integer> littleEndian(std::int64_t offset) const noexcept {
        return integer<Integer>(offset, false);
    }

private:
    template <std::unsigned_integral Integer>
    std::optional<Integer> integer(std::int64_t offset, bool bigEndianOrder) const noexcept {
        constexpr auto width = static_cast<std::int64_t>(sizeof(Integer));
        if (!holds(offset, width)) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (std::int64_t index = 0; index < width; ++index) {
            const auto at = offset + (bigEndianOrder ? index : width - 1 - index);
            value = (value << 8) | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(at)]);
        }
        return static_cast<Integer>(value);
    }

    std::string_view bytes_;
};

} // namespace DITKit
