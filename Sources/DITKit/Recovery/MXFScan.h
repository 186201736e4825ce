#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace DITKit {

class FileReader;

/// Reads the structure of an MXF file: partition-pack keys, BER lengths and
/// runs of KLV triplets.
class MXFScan {
public:
    /// The start of every partition-pack key.
    static constexpr std::array<std::uint8_t, 13> partitionPrefix{
        0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01};
    /// The start of every SMPTE key.
    static constexpr std::array<std::uint8_t, 4> ulPrefix{0x06, 0x0E, 0x2B, 0x34};

    /// Byte 13 of a partition-pack key.
    enum class PartitionKind : std::uint8_t { header = 2, body = 3, footer = 4 };
    static std::optional<PartitionKind> partitionKind(std::uint8_t value);

    struct BERLength {
        std::int64_t length;
        /// The bytes the length field takes.
        int size;
        friend bool operator==(const BERLength&, const BERLength&) = default;
    };

    struct Walk {
        /// Bytes from the start offset to the end of the last counted triplet.
        std::int64_t length = 0;
        bool sawFooter = false;
        /// At least 3.
        int klvCount = 0;

        bool complete() const noexcept { return sawFooter; }
        friend bool operator==(const Walk&, const Walk&) = default;
    };

    /// A partition-pack key of that kind (any of the three without one)
    /// lies wholly in `bytes` at `offset`.
    static bool isPartitionKey(std::string_view bytes, std::size_t offset,
                               std::optional<PartitionKind> kind = std::nullopt);

    /// The BER length at `offset`; absent for the indefinite form, more than
    /// eight length bytes, a field cut off by the end of the buffer, or a
    /// value of 2^63 or more.
    static std::optional<BERLength> berLength(std::string_view bytes, std::size_t offset);

    /// Walks the KLV triplets from `start` while they end within `limit`,
    /// stopping before a second header partition (the next clip). Absent
    /// with fewer than three triplets. Read errors end the walk.
    static std::optional<Walk> walk(const FileReader& file, std::int64_t start, std::int64_t limit);

    MXFScan() = delete;
};

} // namespace DITKit
