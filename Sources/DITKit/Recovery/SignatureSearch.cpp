/*
 * Finds where movies, MXF files, WAVE files and ProRes frames begin in a block of raw bytes. The
 * work is split in two: `signatureCandidates` quickly collects the positions whose two bytes could
 * start a code, and `signatureAt` then tests each of them in full. A wide collector chosen for the
 * processor covers most of a large block and reports where it stopped, and a scalar loop finishes
 * from there. The hits are sorted by offset, which `firstContainerHit` relies on to return the
 * earliest.
 */
#include "DITKit/Recovery/SignatureSearch.h"

#include "DITKit/Recovery/MXFScan.h"
#include "DITKit/Support/ByteView.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>
#include <optional>

namespace DITKit {

namespace {

// Upper limit for a plausible ProRes frame, 64 MiB; a larger size before "icpf" is taken as a
// chance match.
constexpr std::uint32_t largestFrame = 64 << 20;

/// The full test of one candidate whose first two bytes matched.
std::optional<SignatureHit> signatureAt(std::string_view block, std::int64_t match) {
    const ByteView bytes(block);
    switch (block[std::size_t(match)]) {
    case 'f':
        if (bytes.holdsAt(match, "ftyp")) {
            const auto boxSize = bytes.bigEndian<std::uint32_t>(match - 4);
            // 12 bytes are the least that hold the box's size, its type and a major brand. The
            // size stands before the type, so "ftyp" at 104 means a movie starting at 100.
            if (boxSize && *boxSize >= 12 && *boxSize <= 65536) {
                return SignatureHit{match - 4, FindingKind::movie};
            }
        }
        break;
    case 'R':
        // The four bytes between the two codes are the RIFF size, which is not tested.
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
        // The remaining candidates start with 06 0E, the beginning of an MXF key; the full key is
        // compared here.
        if (MXFScan::isPartitionKey(block, std::size_t(match), MXFScan::PartitionKind::header)) {
            return SignatureHit{match, FindingKind::mxf};
        }
        break;
    }
    return std::nullopt;
}

// Candidates are positions whose first two bytes start one of the four
// codes: "ft", "RI", "ic" or 06 0E. Comparing 64 positions at once (32
// without AVX-512) against the byte pairs, with the comparisons' results as
// bit masks, keeps the whole search to one pass over the block at about the
// speed of copying it; a pair occurs by chance about once in 16,000
// positions of media data, so the scalar test behind it costs next to nothing.
inline bool isPairStart(std::uint8_t first, std::uint8_t second) {
    // These pairs are repeated in `collect64` and `collect32`, and `signatureAt` branches on their
    // first bytes. A new code has to be added in all of these places, or the searches will
    // disagree.
    return (first == 'f' && second == 't') || (first == 'R' && second == 'I') ||
           (first == 'i' && second == 'c') || (first == 0x06 && second == 0x0E);
}

void addPositions(std::uint64_t mask, std::size_t position, std::vector<std::size_t>& found) {
    // Takes the lowest set bit and then clears it, so positions come out ascending: bits 2 and 4
    // at position 64 give 66 and 68.
    for (; mask != 0; mask &= mask - 1) {
        found.push_back(position + std::size_t(__builtin_ctzll(mask)));
    }
}

/// Returns where the positions it did not examine begin.
using Collector = std::size_t (*)(const std::uint8_t*, std::size_t, std::vector<std::size_t>&);

// The attribute lets this one function use AVX-512 whatever the build targets. Running it on a
// processor without these instructions would end the program, so `isSupported` must have agreed
// first.
__attribute__((target("avx512bw"))) std::size_t
collect64(const std::uint8_t* bytes, std::size_t size, std::vector<std::size_t>& found) {
    const __m512i f = _mm512_set1_epi8('f');
    const __m512i t = _mm512_set1_epi8('t');
    const __m512i r = _mm512_set1_epi8('R');
    const __m512i i = _mm512_set1_epi8('I');
    const __m512i ic = _mm512_set1_epi8('i');
    const __m512i c = _mm512_set1_epi8('c');
    const __m512i key = _mm512_set1_epi8(0x06);
    const __m512i ey = _mm512_set1_epi8(0x0E);
    std::size_t position = 0;
    // The extra byte is for `second`, which is loaded one position further on. A block of 65 bytes
    // gets one round; one of 64 gets none and is left to the plain loop.
    for (; position + 64 + 1 <= size; position += 64) {
        const __m512i first = _mm512_loadu_si512(bytes + position);
        const __m512i second = _mm512_loadu_si512(bytes + position + 1);
        // Bit n is set when bytes n and n + 1 of this round form one of the four pairs.
        const __mmask64 mask =
            (_mm512_cmpeq_epi8_mask(first, f) & _mm512_cmpeq_epi8_mask(second, t)) |
            (_mm512_cmpeq_epi8_mask(first, r) & _mm512_cmpeq_epi8_mask(second, i)) |
            (_mm512_cmpeq_epi8_mask(first, ic) & _mm512_cmpeq_epi8_mask(second, c)) |
            (_mm512_cmpeq_epi8_mask(first, key) & _mm512_cmpeq_epi8_mask(second, ey));
        addPositions(mask, position, found);
    }
    return position;
}

// Same method and same contract as `collect64`, with 32 positions a round.
__attribute__((target("avx2"))) std::size_t collect32(const std::uint8_t* bytes, std::size_t size,
                                                      std::vector<std::size_t>& found) {
    const __m256i f = _mm256_set1_epi8('f');
    const __m256i t = _mm256_set1_epi8('t');
    const __m256i r = _mm256_set1_epi8('R');
    const __m256i i = _mm256_set1_epi8('I');
    const __m256i ic = _mm256_set1_epi8('i');
    const __m256i c = _mm256_set1_epi8('c');
    const __m256i key = _mm256_set1_epi8(0x06);
    const __m256i ey = _mm256_set1_epi8(0x0E);
    std::size_t position = 0;
    for (; position + 32 + 1 <= size; position += 32) {
        const __m256i first =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + position));
        const __m256i second =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + position + 1));
        const __m256i ft =
            _mm256_and_si256(_mm256_cmpeq_epi8(first, f), _mm256_cmpeq_epi8(second, t));
        const __m256i ri =
            _mm256_and_si256(_mm256_cmpeq_epi8(first, r), _mm256_cmpeq_epi8(second, i));
        const __m256i icp =
            _mm256_and_si256(_mm256_cmpeq_epi8(first, ic), _mm256_cmpeq_epi8(second, c));
        const __m256i ul =
            _mm256_and_si256(_mm256_cmpeq_epi8(first, key), _mm256_cmpeq_epi8(second, ey));
        const __m256i any = _mm256_or_si256(_mm256_or_si256(ft, ri), _mm256_or_si256(icp, ul));
        // The mask arrives as a signed int. Without the cast to 32 unsigned bits, a match in the
        // last position would extend its sign and add 32 false positions.
        addPositions(std::uint32_t(_mm256_movemask_epi8(any)), position, found);
    }
    return position;
}

std::size_t collectNone(const std::uint8_t*, std::size_t, std::vector<std::size_t>&) {
    // Nothing examined, so the plain loop in `signatureCandidates` starts at 0 and does the whole
    // block.
    return 0;
}

Collector collectorOf(CandidateSearch search) {
    switch (search) {
    case CandidateSearch::avx512:
        return collect64;
    case CandidateSearch::avx2:
        return collect32;
    case CandidateSearch::plain:
        return collectNone;
    }
    return collectNone;
}

bool isSupported(CandidateSearch search) {
    switch (search) {
    case CandidateSearch::avx512:
        return __builtin_cpu_supports("avx512bw");
    case CandidateSearch::avx2:
        return __builtin_cpu_supports("avx2");
    case CandidateSearch::plain:
        return true;
    }
    return false;
}

} // namespace

std::vector<CandidateSearch> supportedCandidateSearches() {
    std::vector<CandidateSearch> supported;
    // The fastest-first order comes from the order in which the enumerators are listed, so a new
    // search belongs at its place by speed.
    for (const auto search : allCases<CandidateSearch>) {
        if (isSupported(search)) {
            supported.push_back(search);
        }
    }
    return supported;
}

std::vector<std::size_t> signatureCandidates(std::string_view block, CandidateSearch search) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
    std::vector<std::size_t> found;
    // The plain test takes the positions that the wide search leaves at the end.
    for (std::size_t position = collectorOf(search)(bytes, block.size(), found);
         position + 1 < block.size(); ++position) {
        if (isPairStart(bytes[position], bytes[position + 1])) {
            found.push_back(position);
        }
    }
    return found;
}

std::vector<SignatureHit> signatureHits(std::string_view block) {
    // Determined once, on the first call. `front` has an element to return because the plain
    // search is supported everywhere.
    static const CandidateSearch fastest = supportedCandidateSearches().front();
    std::vector<SignatureHit> hits;
    for (std::size_t match : signatureCandidates(block, fastest)) {
        if (const auto hit = signatureAt(block, std::int64_t(match))) {
            hits.push_back(*hit);
        }
    }
    // Movie and ProRes hits begin four bytes before their match, the others right at it, so the
    // order of matches alone does not guarantee the order of offsets.
    std::stable_sort(hits.begin(), hits.end(), [](const SignatureHit& a, const SignatureHit& b) {
        return a.offset < b.offset;
    });
    return hits;
}

std::int64_t firstContainerHit(std::string_view block, std::int64_t from) {
    // The whole block is searched even when `from` is large, and the result counts from the start
    // of the block, not from `from`.
    for (const auto& hit : signatureHits(block)) {
        if (hit.offset >= from && hit.kind != FindingKind::orphanProRes) {
            return hit.offset;
        }
    }
    return -1;
}

} // namespace DITKit
