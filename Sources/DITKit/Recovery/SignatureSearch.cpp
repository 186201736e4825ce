/*
 * Finds where media files and ProRes frames begin in a block of raw bytes. collectCandidates makes
 * a fast pass that notes each position whose first two bytes fit a known code, and signatureAt
 * then tests the full code and the fields around it. signatureHits joins the two and sorts by
 * offset, which firstContainerHit relies on to return the earliest match. Only the given block is
 * examined, so a code cut off by its end is not found.
 */
#include "DITKit/Recovery/SignatureSearch.h"

#include "DITKit/Recovery/MXFScan.h"
#include "DITKit/Support/ByteView.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace DITKit {

namespace {

constexpr std::uint32_t largestFrame = 64 << 20;

/// The full test of one candidate whose first two bytes matched.
std::optional<SignatureHit> signatureAt(std::string_view block, std::int64_t match) {
    const ByteView bytes(block);
    switch (block[std::size_t(match)]) {
    case 'f':
        if (bytes.holdsAt(match, "ftyp")) {
            // The size field is the four bytes before the code: 00 00 00 20 ahead of "ftyp" reads
            // as 32, passes, and puts the hit at match - 4.
            const auto boxSize = bytes.bigEndian<std::uint32_t>(match - 4);
            if (boxSize && *boxSize >= 12 && *boxSize <= 65536) {
                return SignatureHit{match - 4, FindingKind::movie};
            }
        }
        break;
    case 'R':
        if (bytes.holdsAt(match, "RIFF") && bytes.holdsAt(match + 8, "WAVE")) {
            return SignatureHit{match, FindingKind::wave};
        }
        break;
    case 'i':
        if (bytes.holdsAt(match, "icpf")) {
            const auto frameSize = bytes.bigEndian<std::uint32_t>(match - 4);
            if (frameSize && *frameSize >= 20 && *frameSize <= largestFrame) {
                return SignatureHit{match - 4, FindingKind::orphanProRes};
            }
        }
        break;
    default:
        // The remaining candidates start with 06 0E, the first bytes of an MXF key.
        if (MXFScan::isPartitionKey(block, std::size_t(match), MXFScan::PartitionKind::header)) {
            return SignatureHit{match, FindingKind::mxf};
        }
        break;
    }
    return std::nullopt;
}

// Candidates are positions whose first two bytes start one of the four
// codes: "ft", "RI", "ic" or 06 0E. Comparing 32 positions at once against
// byte pairs keeps the whole search to one pass over the block; a pair
// occurs by chance about once in 16,000 positions of media data, so the
// scalar test behind it costs next to nothing.
using Lane = std::uint8_t __attribute__((vector_size(32)));
constexpr std::size_t laneWidth = sizeof(Lane);

template <class Mask>
inline bool anySet(const Mask& mask) {
    // The four words below cover exactly 32 bytes; another mask size would leave lanes unread or
    // read past the mask.
    static_assert(sizeof mask == 32);
    std::uint64_t words[4];
    std::memcpy(words, &mask, sizeof words);
    return (words[0] | words[1] | words[2] | words[3]) != 0;
}

// Must accept the same pairs as the vector expression in collectCandidates, or hits would depend
// on where in the block they lie.
inline bool isPairStart(std::uint8_t first, std::uint8_t second) {
    return (first == 'f' && second == 't') || (first == 'R' && second == 'I') ||
           (first == 'i' && second == 'c') || (first == 0x06 && second == 0x0E);
}

__attribute__((target_clones("avx2", "default"))) void
collectCandidates(const std::uint8_t* bytes, std::size_t size, std::vector<std::size_t>& found) {
    std::size_t position = 0;
    // The second load starts one byte later, so a step needs 33 readable bytes. With 100 bytes the
    // steps start at 0, 32 and 64, and the loop below takes positions 96 to 98.
    for (; position + laneWidth + 1 <= size; position += laneWidth) {
        Lane first;
        Lane second;
        std::memcpy(&first, bytes + position, laneWidth);
        std::memcpy(&second, bytes + position + 1, laneWidth);
        const auto mask = ((first == 'f') & (second == 't')) | ((first == 'R') & (second == 'I')) |
                          ((first == 'i') & (second == 'c')) | ((first == 0x06) & (second == 0x0E));
        if (anySet(mask)) {
            for (std::size_t lane = 0; lane < laneWidth; ++lane) {
                if (mask[lane] != 0) {
                    found.push_back(position + lane);
                }
            }
        }
    }
    for (; position + 1 < size; ++position) {
        if (isPairStart(bytes[position], bytes[position + 1])) {
            found.push_back(position);
        }
    }
}

} // namespace

std::vector<SignatureHit> signatureHits(std::string_view block) {
    std::vector<std::size_t> candidates;
    collectCandidates(reinterpret_cast<const std::uint8_t*>(block.data()), block.size(),
                      candidates);
    std::vector<SignatureHit> hits;
    for (std::size_t match : candidates) {
        if (const auto hit = signatureAt(block, std::int64_t(match))) {
            hits.push_back(*hit);
        }
    }
    // Movie and frame hits start four bytes before their candidate, the others on it, so the order
    // is settled by offset here.
    std::stable_sort(hits.begin(), hits.end(), [](const SignatureHit& a, const SignatureHit& b) {
        return a.offset < b.offset;
    });
    return hits;
}

std::int64_t firstContainerHit(std::string_view block, std::int64_t from) {
    for (const auto& hit : signatureHits(block)) {
        // The start is compared, not the code: with `from` at 100, an "ftyp" at 102 starts at 98
        // and is passed over.
        if (hit.offset >= from && hit.kind != FindingKind::orphanProRes) {
            return hit.offset;
        }
    }
    return -1;
}

} // namespace DITKit
