/*
 * Finds out how far an MXF clip reaches by hopping from triplet to triplet: walk reads a key and
 * its length field, checks the key, decodes the length and moves on to the next key. The key tests
 * and the length decoder work on a buffer alone and need no file. A malformed or cut-off length is
 * an absent value, not an error, and walk then keeps the triplets counted so far.
 */
#include "DITKit/Recovery/MXFScan.h"

#include "DITKit/Support/CheckedArithmetic.h"
#include "DITKit/Support/FileReader.h"

#include <algorithm>
#include <stdexcept>

namespace DITKit {

namespace {

// Reads four bytes of the key without checking its size; walk makes sure of 17 beforehand.
bool isUniversalLabel(std::string_view key) {
    return std::equal(
        MXFScan::ulPrefix.begin(), MXFScan::ulPrefix.end(), key.begin(),
        [](std::uint8_t expected, char byte) { return std::uint8_t(byte) == expected; });
}

} // namespace

std::optional<MXFScan::PartitionKind> MXFScan::partitionKind(std::uint8_t value) {
    if (value >= 2 && value <= 4) {
        return static_cast<PartitionKind>(value);
    }
    return std::nullopt;
}

bool MXFScan::isPartitionKey(std::string_view bytes, std::size_t offset,
                             std::optional<PartitionKind> kind) {
    // The size is tested first because the unsigned subtraction would wrap for a buffer under 16
    // bytes.
    if (bytes.size() < 16 || offset > bytes.size() - 16) {
        return false;
    }
    if (!std::equal(
            partitionPrefix.begin(), partitionPrefix.end(), bytes.begin() + offset,
            [](std::uint8_t expected, char byte) { return std::uint8_t(byte) == expected; })) {
        return false;
    }
    const auto kindByte = std::uint8_t(bytes[offset + 13]);
    return kind ? kindByte == static_cast<std::uint8_t>(*kind)
                : partitionKind(kindByte).has_value();
}

std::optional<MXFScan::BERLength> MXFScan::berLength(std::string_view bytes, std::size_t offset) {
    if (offset >= bytes.size()) {
        return std::nullopt;
    }
    const auto first = std::uint8_t(bytes[offset]);
    if (first < 0x80) {
        return BERLength{first, 1};
    }
    // The low seven bits count the length bytes that follow: 83 00 01 00 in hex gives a count of
    // 3, the value 256 and a field size of 4.
    const std::size_t count = first - 0x80u;
    if (count == 0 || count > 8 || bytes.size() - offset - 1 < count) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t index = 1; index <= count; ++index) {
        value = value << 8 | std::uint8_t(bytes[offset + index]);
    }
    if (value >= (std::uint64_t{1} << 63)) {
        return std::nullopt;
    }
    return BERLength{static_cast<std::int64_t>(value), static_cast<int>(count) + 1};
}

std::optional<MXFScan::Walk> MXFScan::walk(const FileReader& file, std::int64_t start,
                                           std::int64_t limit) {
    const auto firstEnd = checkedAdd(start, 17);
    if (!firstEnd || limit < *firstEnd) {
        return std::nullopt;
    }
    std::int64_t position = start;
    int count = 0;
    bool sawFooter = false;
    while (true) {
        std::string header;
        try {
            // 32 bytes cover the 16-byte key and the longest accepted length field, 9 bytes.
            header = file.read(position, 32);
        } catch (const std::runtime_error&) {
            break;
        }
        if (header.size() < 17 || !isUniversalLabel(header)) {
            break;
        }
        if (count > 0 && isPartitionKey(header, 0, PartitionKind::header)) {
            break; // a second header partition starts the next clip
        }
        if (isPartitionKey(header, 0, PartitionKind::footer)) {
            sawFooter = true;
        }
        const auto length = berLength(header, 16);
        if (!length) {
            break;
        }
        const auto end = checkedAdd(position, 16 + length->size);
        const auto tripletEnd = end ? checkedAdd(*end, length->length) : std::nullopt;
        if (!tripletEnd || *tripletEnd > limit) {
            break;
        }
        ++count;
        position = *tripletEnd;
        // Another triplet needs at least 17 bytes, a key and one length byte.
        if (position > limit - 17) {
            break;
        }
    }
    if (count < 3) {
        return std::nullopt;
    }
    return Walk{position - start, sawFooter, count};
}

} // namespace DITKit
